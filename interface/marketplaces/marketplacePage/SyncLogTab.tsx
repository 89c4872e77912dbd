// The import runs of one platform over 90 days, and the manual import.
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { RefreshCw } from "lucide-react";
import { formatDateTime } from "../../shell/format";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { useToast } from "../../shell/notices/ToastProvider";
import { requireModuleLevel } from "../../shell/permissions/permissions";
import { importMarketplaceOrders, loadSyncLog, type SyncLogEntry } from "../orderImport";
import { errorText } from "../types";
import { CONNECTION_PLATFORMS, stampLastSync, type ConnectionPlatform } from "./connectionsQueries";

const BADGE: Record<string, string> = { completed: "mp-badge-success", failed: "mp-badge-danger" };

export interface SyncLogTabProps {
  userId: string;
  canEdit: boolean;
  /** Reloads the unmapped items and the connections after an import. */
  onImported(): Promise<void>;
}

export function SyncLogTab({ userId, canEdit, onImported }: SyncLogTabProps) {
  const { t, i18n } = useTranslation();
  const toast = useToast();
  const [platform, setPlatform] = useState<ConnectionPlatform>("allegro");
  const [log, setLog] = useState<SyncLogEntry[]>([]);
  const [syncing, setSyncing] = useState(false);
  const reload = useCallback(() => loadSyncLog(userId, platform, 90).then(setLog, () => undefined), [userId, platform]);
  useEffect(() => {
    void reload();
  }, [reload]);

  const syncNow = async () => {
    setSyncing(true);
    try {
      await requireModuleLevel(userId, "marketplace", "edit");
      const result = await importMarketplaceOrders(platform, userId);
      if (result.errors.some((e) => e.orderId === "batch")) {
        // A run that failed as a whole is no success and stamps no sync. The log keeps the run's
        // own text; the notice tells the user why: this build fetches no marketplace orders.
        toast.error(t("marketplaces.importUnavailable"));
      } else {
        toast.success(`${t("marketplaces.title")}: ${result.imported} ${t("marketplaces.synced", "synced")}, ${result.skipped} ${t("marketplaces.skipped", "skipped")}`);
        await stampLastSync(userId, platform);
      }
      await reload();
      await onImported();
    } catch (error) {
      toast.error(errorText(error) || t("common.errorNoReason"));
    } finally {
      setSyncing(false);
    }
  };
  const num = (value: number) => value;
  const columns: Column<SyncLogEntry>[] = [
    { key: "startedAt", header: t("marketplaces.syncStarted", "Started"), sortValue: (r) => r.startedAt.getTime(), render: (r) => formatDateTime(r.startedAt, i18n.language) },
    { key: "direction", header: t("marketplaces.direction", "Direction"), render: (r) => <span translate="no">{r.direction}</span> },
    { key: "itemsSynced", header: t("marketplaces.itemsSynced", "Items Synced"), className: "num", render: (r) => num(r.itemsSynced) },
    { key: "itemsSkipped", header: t("marketplaces.itemsSkipped", "Skipped"), className: "num", render: (r) => num(r.itemsSkipped) },
    { key: "errorsCount", header: t("marketplaces.syncErrors", "Errors"), className: "num", render: (r) => num(r.errorsCount) },
    { key: "status", header: t("marketplaces.syncStatus", "Status"), render: (r) => <span className={`mp-badge ${BADGE[r.status] ?? "mp-badge-warn"}`} translate="no">{r.status}</span> },
  ];
  return (
    <div className="mp-tab">
      <div className="mp-status-actions">
        <select aria-label={t("marketplaces.selectPlatform")} style={{ width: 180 }} value={platform} onChange={(e) => setPlatform(e.target.value as ConnectionPlatform)}>
          {CONNECTION_PLATFORMS.map((p) => <option key={p.marketplace} value={p.marketplace}>{p.label}</option>)}
        </select>
        <button type="button" className="btn" onClick={() => void reload()}><RefreshCw size={14} aria-hidden="true" /> {t("marketplaces.refreshLog", "Refresh")}</button>
        <button type="button" className="btn btn-primary" disabled={syncing || !canEdit} onClick={() => void syncNow()}>
          <RefreshCw size={14} className={syncing ? "spin" : undefined} aria-hidden="true" /> {t("marketplaces.syncNow", "Sync Now")}
        </button>
      </div>
      <DataTable columns={columns} rows={log} rowKey={(r) => r.id} empty={t("common.empty")} />
    </div>
  );
}
