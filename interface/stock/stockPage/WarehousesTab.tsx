// The account's warehouses, recent transfers and the transfer dialog.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { ArrowRightLeft, Pencil, Plus, Trash2 } from "lucide-react";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices/ToastProvider";
import { useConfirm } from "../../shell/notices/ConfirmProvider";
import { Skeleton } from "../../shell/components/Skeleton";
import { EmptyState } from "../../shell/components/EmptyState";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { formatCount } from "../../shell/format";
import { errorText } from "../../shell/notices/errorText";
import { deleteWarehouse, listMovableStock, listRecentTransfers, listWarehouses, type WarehouseRow } from "../warehouses";
import { useAccountRows } from "../useAccountRows";
import { WarehouseDialog } from "./WarehouseDialog";
import { TransferDialog } from "./TransferDialog";

export interface WarehousesTabProps {
  accountId: string;
  lastMutation: number;
  onMutate(): void;
}

const readAll = async (accountId: string) => ({
  warehouses: await listWarehouses(accountId),
  transfers: await listRecentTransfers(accountId),
  movable: await listMovableStock(accountId),
});

export function WarehousesTab({ accountId, lastMutation, onMutate }: WarehousesTabProps) {
  const { t, i18n } = useTranslation();
  const toast = useToast();
  const { confirm } = useConfirm();
  const { canAccess } = usePermissions();
  const canEdit = canAccess("stock", "edit");
  const { data, loading, reload } = useAccountRows(() => readAll(accountId), { warehouses: [], transfers: [], movable: [] } as Awaited<ReturnType<typeof readAll>>,
    [accountId, lastMutation], (error) => toast.error(errorText(error, t)));
  const [editing, setEditing] = useState<WarehouseRow | "new" | null>(null);
  const [transferring, setTransferring] = useState(false);

  const changed = () => {
    onMutate();
    void reload();
  };
  const remove = async (w: WarehouseRow) => {
    if (!(await confirm({ message: t("common.confirmDelete"), danger: true, confirmText: t("common.delete") }))) return;
    try {
      await deleteWarehouse(accountId, w.id);
      toast.success(t("common.success"));
      changed();
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };

  const columns: Column<WarehouseRow>[] = [
    { key: "name", header: t("warehouses.name"), render: (w) => <span translate="no">{w.name}</span> },
    { key: "type", header: t("warehouses.type"), render: (w) => t(`warehouses.type_${w.type}`) },
    { key: "items", header: t("warehouses.items"), className: "num", render: (w) => formatCount(w.items, i18n.language) },
    { key: "is_default", header: t("warehouses.default"), render: (w) => (w.is_default ? <span role="img" aria-label={t("warehouses.default")}>⭐</span> : "") },
    {
      key: "actions", header: t("common.actions"), sortable: false, width: 100,
      render: (w) => canEdit && (
        <div className="stock-row-actions">
          <button type="button" className="stock-icon-btn" title={t("warehouses.edit")} aria-label={t("warehouses.edit")} onClick={() => setEditing(w)}>
            <Pencil size={14} aria-hidden="true" />
          </button>
          <button type="button" className="stock-icon-btn danger" title={t("common.delete")} aria-label={t("common.delete")} onClick={() => void remove(w)}>
            <Trash2 size={14} aria-hidden="true" />
          </button>
        </div>
      ),
    },
  ];
  return (
    <div className="stock-tab">
      {canEdit && (
        <div className="stock-filters">
          <button type="button" className="btn btn-primary" onClick={() => setEditing("new")}><Plus size={14} aria-hidden="true" /> {t("warehouses.addNew")}</button>
          <button type="button" className="btn" onClick={() => setTransferring(true)} disabled={data.movable.length === 0}>
            <ArrowRightLeft size={14} aria-hidden="true" /> {t("warehouses.transfer")}
          </button>
        </div>
      )}
      {loading && data.warehouses.length === 0 ? <Skeleton variant="line" count={4} />
        : data.warehouses.length === 0 ? <EmptyState title={t("warehouses.empty")} />
          : <DataTable columns={columns} rows={data.warehouses} rowKey={(w) => w.id} />}
      {data.transfers.length > 0 && (
        <section className="stock-card stock-transfers" aria-label={t("warehouses.recentTransfers")}>
          <h2 className="stock-subtitle">{t("warehouses.recentTransfers")}</h2>
          <ul className="stock-history">
            {data.transfers.map((tr) => (
              <li key={tr.id}>
                <span translate="no">{tr.model_name ?? "—"}</span>
                <span translate="no">{tr.from_name ?? "?"} → {tr.to_name ?? "?"}</span>
                <span className="num">{tr.quantity} szt.</span>
              </li>
            ))}
          </ul>
        </section>
      )}
      <WarehouseDialog accountId={accountId} editing={editing} onClose={() => setEditing(null)} onSaved={() => { setEditing(null); changed(); }} />
      <TransferDialog accountId={accountId} open={transferring} rows={data.movable} warehouses={data.warehouses}
        onClose={() => setTransferring(false)} onDone={() => { setTransferring(false); changed(); }} />
    </div>
  );
}
