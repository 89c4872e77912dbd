// The shipping page: the account's orders with labels, tracking and address
// checks, batch labels, and the cost report.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../shell/auth";
import { PageHeader } from "../../shell/components/PageHeader";
import { Skeleton } from "../../shell/components/Skeleton";
import { EmptyState } from "../../shell/components/EmptyState";
import { ListStatus } from "../../shell/components/ListStatus";
import { Tabs } from "../../shell/components/Tabs";
import { usePermissions } from "../../shell/permissions";
import { usePagedRows } from "../../shell/components/usePagedRows";
import { useReadFailureNotice } from "../../shell/notices/useReadFailureNotice";
import { SHIPPING_ORDER, pageShippingOrders, type ShippingOrderRow } from "../shipping/shippingQueries";
import { AddressDialog } from "./AddressDialog";
import { BatchLabelsDialog } from "./BatchLabelsDialog";
import { CostReportTab } from "./CostReportTab";
import { LabelDialog } from "./LabelDialog";
import { ShippingOrdersTab } from "./ShippingOrdersTab";
import "../marketplaces.css";

export default function ShippingPage() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const { canAccess, canEdit } = usePermissions();
  const readFailed = useReadFailureNotice();
  const userId = user?.id ?? "";
  const [tab, setTab] = useState("orders");
  const [search, setSearch] = useState("");
  const [epoch, setEpoch] = useState(0);
  const [selected, setSelected] = useState<string[]>([]);
  const [labelFor, setLabelFor] = useState<ShippingOrderRow | null>(null);
  const [addressFor, setAddressFor] = useState<ShippingOrderRow | null>(null);
  const [batchOpen, setBatchOpen] = useState(false);
  const [loaded, setLoaded] = useState(false);
  const writable = canEdit && canAccess("shipping", "edit");
  const { rows, pager, reading, failed, newestOnly } = usePagedRows(async (page, size, sort) => {
    const result = await pageShippingOrders(userId, search, page, size, sort);
    setLoaded(true);
    return result;
  }, [userId, search], epoch, SHIPPING_ORDER, readFailed);
  if (!user) return null;

  const reload = () => setEpoch((e) => e + 1);
  const actions = (
    <div className="mp-status-actions">
      <input className="search-input" type="search" aria-label={t("common.search")} placeholder={t("common.search")} value={search} onChange={(e) => setSearch(e.target.value)} />
      {selected.length > 0 && (
        <button type="button" className="btn btn-primary" disabled={!writable} onClick={() => setBatchOpen(true)}>
          {t("shipping.batchLabels")} ({selected.length})
        </button>
      )}
    </div>
  );
  return (
    <div className="mp-page">
      <PageHeader title={t("shipping.title")} subtitle={t("shipping.subtitle")} actions={actions} />
      <Tabs tabs={[{ id: "orders", label: t("shipping.orders") }, { id: "costReport", label: t("shipping.costReport") }]} activeTab={tab} onTabChange={setTab} keepMounted={false}>
        <>
          <ListStatus reading={reading} newestOnly={newestOnly} />
          {/* A read that failed leaves no rows of an earlier search standing under the new text. */}
          {failed ? <EmptyState title={t("common.listReadFailed")} /> : loaded ? (
            <ShippingOrdersTab rows={rows} pager={pager} canEdit={writable} epoch={epoch} onSelectionChange={setSelected} onLabel={setLabelFor} onAddress={setAddressFor} />
          ) : <Skeleton variant="line" count={8} />}
        </>
        <CostReportTab userId={user.id} />
      </Tabs>
      <LabelDialog userId={user.id} order={labelFor} onClose={() => setLabelFor(null)} onCreated={() => { setLabelFor(null); reload(); }} />
      <AddressDialog order={addressFor} onClose={() => setAddressFor(null)} />
      <BatchLabelsDialog open={batchOpen} userId={user.id} selected={selected} onClose={() => setBatchOpen(false)} onDone={() => setEpoch((e) => e + 1)} />
    </div>
  );
}
