// Finished goods on hand: the stock list with selling, the movement ledger and
// the warehouses with transfers. The tabs share one change counter, so a sale
// or transfer in one shows in the others.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Tabs } from "../../shell/components/Tabs";
import { PageHeader } from "../../shell/components/PageHeader";
import { useAuth } from "../../shell/auth";
import { StockTab } from "./StockTab";
import { MovementLedgerTab } from "./MovementLedgerTab";
import { WarehousesTab } from "./WarehousesTab";
import "../stockPages.css";

export default function StockPage() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const [tab, setTab] = useState("stock");
  const [search, setSearch] = useState("");
  const [exportRequest, setExportRequest] = useState(0);
  const [lastMutation, setLastMutation] = useState(0);
  const onMutate = () => setLastMutation((n) => n + 1);
  if (!user) return null;

  const actions = tab === "stock" && (
    <div className="stock-toolbar">
      <input className="stock-search search-input" type="search" aria-label={t("common.search")} placeholder={t("common.search")}
        value={search} onChange={(e) => setSearch(e.target.value)} />
      <button type="button" className="btn" onClick={() => setExportRequest((n) => n + 1)}>{t("common.exportXlsx")}</button>
    </div>
  );
  return (
    <div className="stock-page">
      <PageHeader title={t("stock.title")} subtitle={t("stock.subtitle")} actions={actions || undefined} />
      <Tabs
        tabs={[
          { id: "stock", label: t("stock.tabStock") },
          { id: "movements", label: t("stock.tabMovements") },
          { id: "warehouses", label: t("stock.tabWarehouses") },
        ]}
        activeTab={tab} onTabChange={setTab} accent="var(--sys-warehouse)" keepMounted syncUrl
      >
        <StockTab accountId={user.id} search={search} exportRequest={exportRequest} lastMutation={lastMutation} onMutate={onMutate} />
        <MovementLedgerTab accountId={user.id} lastMutation={lastMutation} onMutate={onMutate} />
        <WarehousesTab accountId={user.id} lastMutation={lastMutation} onMutate={onMutate} />
      </Tabs>
    </div>
  );
}
