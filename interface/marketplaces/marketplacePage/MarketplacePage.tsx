// The marketplace connections page: connections with their order pulls, SKU
// mappings, the import log, and imported items still without a model.
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Settings } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { PageHeader } from "../../shell/components/PageHeader";
import { Tabs } from "../../shell/components/Tabs";
import { usePermissions } from "../../shell/permissions";
import { ConnectionsTab } from "./ConnectionsTab";
import { loadConnectionSummaries, type ConnectionSummary } from "./connectionsQueries";
import { countUnmappedItems } from "./mappingsQueries";
import { SkuMappingsTab } from "./SkuMappingsTab";
import { SyncLogTab } from "./SyncLogTab";
import { SyncSettingsDialog } from "./SyncSettingsDialog";
import { UnmappedTab } from "./UnmappedTab";
import "../marketplaces.css";

export default function MarketplacePage() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const { canAccess, canEdit } = usePermissions();
  const userId = user?.id ?? null;
  const [tab, setTab] = useState("connections");
  const [search, setSearch] = useState("");
  const [cards, setCards] = useState<ConnectionSummary[]>([]);
  const [unmapped, setUnmapped] = useState(0);
  const [epoch, setEpoch] = useState(0);
  const [settingsOpen, setSettingsOpen] = useState(false);
  const writable = canEdit && canAccess("marketplace", "edit");

  const loadCards = useCallback(async () => {
    if (userId) await loadConnectionSummaries(userId).then(setCards, () => undefined);
  }, [userId]);
  const loadUnmapped = useCallback(async () => {
    if (userId) await countUnmappedItems(userId).then(setUnmapped, () => undefined);
  }, [userId]);
  useEffect(() => {
    void loadCards();
    void loadUnmapped();
  }, [loadCards, loadUnmapped, epoch]);
  if (!userId) return null;

  const actions = (
    <div className="mp-status-actions">
      <input className="search-input" type="search" aria-label={t("common.search")} placeholder={t("common.search")} value={search} onChange={(e) => setSearch(e.target.value)} />
      <button type="button" className="btn" onClick={() => setSettingsOpen(true)}>
        <Settings size={14} aria-hidden="true" /> {t("marketplaces.syncSettings", "Sync Settings")}
      </button>
    </div>
  );
  const tabs = [
    { id: "connections", label: t("marketplaces.connections", "Connections") },
    { id: "mappings", label: t("marketplaces.skuMappings", "SKU Mappings") },
    { id: "sync", label: t("marketplaces.syncLog", "Sync Log") },
    { id: "unmapped", label: t("marketplaces.unmappedProducts", "Unmapped Products"), badge: unmapped > 0 ? unmapped : undefined },
  ];
  return (
    <div className="mp-page">
      <PageHeader title={t("marketplaces.title")} subtitle={t("marketplaces.subtitle")} actions={actions} />
      <Tabs tabs={tabs} activeTab={tab} onTabChange={setTab} keepMounted={false}>
        <ConnectionsTab userId={userId} cards={cards} canEdit={writable} onSaved={() => void loadCards()} />
        <SkuMappingsTab userId={userId} search={search} epoch={epoch} />
        <SyncLogTab userId={userId} canEdit={writable} onImported={async () => { await loadUnmapped(); await loadCards(); setEpoch((e) => e + 1); }} />
        <UnmappedTab userId={userId} canEdit={writable} epoch={epoch} onResolved={() => setEpoch((e) => e + 1)} />
      </Tabs>
      <SyncSettingsDialog open={settingsOpen} userId={userId} onClose={() => setSettingsOpen(false)} onSaved={() => void loadCards()} />
    </div>
  );
}
