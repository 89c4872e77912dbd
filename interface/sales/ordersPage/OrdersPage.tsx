// The orders page: the register of customer orders and, in its second tab, the recurring templates.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Download, Plus } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices/ToastProvider";
import { useConfirm } from "../../shell/notices/ConfirmProvider";
import { PageHeader } from "../../shell/components/PageHeader";
import { Tabs } from "../../shell/components/Tabs";
import { Skeleton } from "../../shell/components/Skeleton";
import { ListStatus } from "../../shell/components/ListStatus";
import { ImportButton } from "../../shell/spreadsheet/ImportButton";
import { ordersImportSchema } from "../../shell/spreadsheet/schemas";
import { exportToExcel } from "../../shell/spreadsheet/exportWorkbook";
import { getUserActiveCurrencies } from "../../finance/documentFx";
import { defaultActiveCurrencies } from "../../finance/currencies";
import { DEFAULT_VIP_PERCENT } from "../orderVip";
import { createPrintJobFromOrder, deleteOrder, getOrder, getOrdersByIds, loadVipData, type OrderListRow, type OrderRow, type VipData } from "../orders";
import { errorText } from "../errorText";
import { useReadFailureNotice } from "../../shell/notices/useReadFailureNotice";
import { OrderDialog } from "./OrderDialog";
import { OrderTable } from "./OrderTable";
import { MakeRecurringDialog } from "./MakeRecurringDialog";
import { RecurringOrdersTab } from "./RecurringOrdersTab";
import { ORDER_EXPORT_WIDTHS, orderSheetRows } from "./ordersExport";
import { useOrdersList } from "./useOrdersList";
import "../salesPages.css";

export default function OrdersPage() {
  const { t } = useTranslation();
  const readFailed = useReadFailureNotice();
  const { user } = useAuth();
  const { canAccess, permissionsReady } = usePermissions();
  const toast = useToast();
  const { confirm } = useConfirm();
  const accountId = user?.id ?? null;
  const [tab, setTab] = useState("orders");
  const [dialog, setDialog] = useState<{ editing: OrderRow | null } | null>(null);
  const [recurringFor, setRecurringFor] = useState<OrderListRow | null>(null);
  const [vip, setVip] = useState<VipData>({ percent: DEFAULT_VIP_PERCENT });
  const [currencies, setCurrencies] = useState<readonly string[]>(defaultActiveCurrencies);
  const [recurringEpoch, setRecurringEpoch] = useState(0);
  const canEdit = canAccess("orders", "edit");
  const canEditRecurring = canAccess("recurring_orders", "edit");
  const canViewScoring = canAccess("customer_scoring", "view");
  const list = useOrdersList(permissionsReady ? accountId : null, canViewScoring, readFailed);

  useEffect(() => {
    if (!accountId || !permissionsReady) return;
    let live = true;
    void loadVipData(accountId, canViewScoring).then((data) => live && setVip(data));
    void getUserActiveCurrencies(accountId).then((codes) => live && setCurrencies(codes));
    return () => {
      live = false;
    };
  }, [accountId, permissionsReady, canViewScoring]);

  if (!accountId) return null;

  const remove = async (row: OrderListRow) => {
    const yes = await confirm({ message: t("common.confirmDelete"), danger: true, confirmText: t("common.delete") });
    if (!yes) return;
    try {
      await deleteOrder(accountId, row.id);
      await list.reload();
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };

  // The form edits every column of the order; the list row holds only those it shows.
  const edit = async (row: OrderListRow) => {
    try {
      const order = await getOrder(accountId, row.id, canViewScoring);
      if (order) setDialog({ editing: order });
      else await list.reload();
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };

  const printJob = async (row: OrderListRow) => {
    try {
      await createPrintJobFromOrder(accountId, row.id);
      await list.reload();
      toast.success(t("common.success"));
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };

  const exportRows = async () => {
    try {
      // The list carries only the columns it shows; the sheet has the contact text and notes too.
      const whole = await getOrdersByIds(accountId, list.rows.map((r) => r.id));
      await exportToExcel("orders", t("orders.title"), orderSheetRows(whole, t), ORDER_EXPORT_WIDTHS);
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };

  const actions = tab === "orders" && (
    <div className="sales-toolbar">
      <input className="search-input" type="search" aria-label={t("common.search")} placeholder={t("common.search")} value={list.search} onChange={(e) => list.setSearch(e.target.value)} />
      <button type="button" className="btn" onClick={exportRows} disabled={list.rows.length === 0}>
        <Download size={14} aria-hidden="true" /> {t("common.exportXlsx")}
      </button>
      {canEdit && <ImportButton schema={ordersImportSchema} onDone={() => void list.reload()} />}
      {canEdit && (
        <button type="button" className="btn btn-primary" onClick={() => setDialog({ editing: null })}>
          <Plus size={14} aria-hidden="true" /> {t("orders.addNew")}
        </button>
      )}
    </div>
  );

  return (
    <div className="sales-page">
      <PageHeader title={t("orders.title")} subtitle={t("orders.subtitle")} actions={actions} />
      <Tabs
        tabs={[{ id: "orders", label: t("orders.title") }, { id: "recurring", label: t("orders.recurring") }]}
        activeTab={tab} onTabChange={setTab} syncUrl keepMounted={false}
      >
        <>
          <ListStatus reading={list.loading} newestOnly={list.result?.newestOnly} />
          {list.loading && list.rows.length === 0 ? (
            <Skeleton variant="line" count={8} />
          ) : (
            <OrderTable
              accountId={accountId} list={list} canEdit={canEdit} showVip={canViewScoring} vip={vip}
              onEdit={edit} onDelete={remove} onPrintJob={printJob} onMakeRecurring={setRecurringFor}
              onAdd={() => setDialog({ editing: null })}
            />
          )}
        </>
        <RecurringOrdersTab key={recurringEpoch} accountId={accountId} canEdit={canEditRecurring} onOrdersChanged={() => void list.reload()} />
      </Tabs>
      <OrderDialog
        open={!!dialog} accountId={accountId} editing={dialog?.editing ?? null} vip={vip}
        canViewScoring={canViewScoring} currencies={currencies} onClose={() => setDialog(null)}
        onSaved={() => {
          setDialog(null);
          void list.reload();
        }}
      />
      <MakeRecurringDialog
        accountId={accountId} order={recurringFor} onClose={() => setRecurringFor(null)}
        onSaved={() => {
          setRecurringFor(null);
          setRecurringEpoch((e) => e + 1);
        }}
      />
    </div>
  );
}
