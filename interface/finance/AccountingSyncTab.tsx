// The "sync" tab of the finance page: connections to the invoicing services,
// their counts, a preview of what a sync would send, the sync itself, and
// the latest failed exports. Credentials are typed once and never shown.
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Eye, Loader2, Plus, RefreshCw, Trash2 } from "lucide-react";
import { useAuth } from "../shell/auth";
import { formatCurrency, formatDate } from "../shell/format";
import { useToast } from "../shell/notices";
import { usePermissions } from "../shell/permissions";
import { DataTable } from "../shell/table/DataTable";
import {
  accountingPlatformLabels, accountingPlatforms, addAccountingConnection, deleteAccountingConnection, loadAccountingConnections,
  loadAccountingSyncStats, loadFailedExports, previewAccountingSync, syncAccountingConnection,
  type AccountingConnection, type AccountingPlatform, type AccountingSyncStats,
} from "./accountingSync";
import "./financeTabs.css";

export interface AccountingSyncTabProps {
  lastMutation: number;
  onMutate(): void;
}

type Preview = Awaited<ReturnType<typeof previewAccountingSync>>;
type FailedExport = Awaited<ReturnType<typeof loadFailedExports>>[number];

export function AccountingSyncTab({ lastMutation, onMutate }: AccountingSyncTabProps) {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const toast = useToast();
  const { canAccess } = usePermissions();
  const canEdit = canAccess("finance", "edit");
  const [connections, setConnections] = useState<AccountingConnection[]>([]);
  const [stats, setStats] = useState<AccountingSyncStats[]>([]);
  const [failed, setFailed] = useState<FailedExport[]>([]);
  const [preview, setPreview] = useState<Preview | null>(null);
  const [syncing, setSyncing] = useState(false);
  const [previewing, setPreviewing] = useState(false);
  const [adding, setAdding] = useState(false);
  const [platform, setPlatform] = useState<AccountingPlatform>("wfirma");
  const [credentials, setCredentials] = useState("");
  const seen = useRef(lastMutation);
  const userId = user?.id ?? null;
  const lang = i18n.language;
  const errorText = (error: unknown) => (error instanceof Error && error.message ? error.message : t("common.errorNoReason"));

  const load = useCallback(async () => {
    if (!userId) return;
    try {
      const [list, counts, failures] = await Promise.all([loadAccountingConnections(userId), loadAccountingSyncStats(userId), loadFailedExports(userId)]);
      setConnections(list);
      setStats(counts.connections);
      setFailed(failures);
    } catch (error) {
      console.warn("[AccountingSyncTab] could not be read:", error);
    }
  }, [userId]);

  useEffect(() => {
    void load();
  }, [load]);
  useEffect(() => {
    if (lastMutation > seen.current) {
      seen.current = lastMutation;
      void load();
    }
  }, [lastMutation, load]);

  if (!userId) return null;

  const add = async () => {
    try {
      if (await addAccountingConnection(userId, platform, credentials)) {
        toast.success(t("accountingSync.connectionAdded"));
        setAdding(false);
        setCredentials("");
        await load();
        onMutate();
      }
    } catch (error) {
      toast.error(errorText(error));
    }
  };

  const remove = async (id: string) => {
    try {
      await deleteAccountingConnection(userId, id);
    } catch (error) {
      console.warn("[AccountingSyncTab] connection not deleted:", error);
    }
    await load();
  };

  const runPreview = async (id: string) => {
    setPreview(null);
    setPreviewing(true);
    try {
      setPreview(await previewAccountingSync(userId, id));
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setPreviewing(false);
    }
  };

  const runSync = async (id: string) => {
    setSyncing(true);
    try {
      const result = await syncAccountingConnection(userId, id);
      toast.success(t("accountingSync.syncComplete", { exported: result.exported, failed: result.failed }));
      await load();
      onMutate();
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setSyncing(false);
    }
  };

  return (
    <div className="fin-tab" data-testid="accounting-sync-tab">
      {canEdit && (
        <div className="fin-actions">
          <button type="button" className="btn btn-primary" onClick={() => setAdding(true)}>
            <Plus aria-hidden="true" /> {t("accountingSync.addConnection")}
          </button>
        </div>
      )}
      {adding && (
        <section className="fin-card" aria-label={t("accountingSync.addConnection")}>
          <div className="fin-row">
            <label className="fin-field">
              {t("accountingSync.platform")}
              <select name="accounting_platform" value={platform} onChange={(e) => setPlatform(e.target.value as AccountingPlatform)}>
                {accountingPlatforms.map((p) => (
                  <option key={p} value={p}>{accountingPlatformLabels[p]}</option>
                ))}
              </select>
            </label>
            <label className="fin-field">
              {t("accountingSync.credentials")}
              <input type="password" name="accounting_credentials" autoComplete="off" value={credentials} onChange={(e) => setCredentials(e.target.value)} />
            </label>
            <button type="button" className="btn btn-primary" onClick={add}>{t("accountingSync.addConnection")}</button>
            <button type="button" className="btn" onClick={() => setAdding(false)}>{t("common.cancel")}</button>
          </div>
        </section>
      )}
      {stats.length > 0 && (
        <div className="fin-stats" data-testid="accounting-stats">
          {stats.map((s, i) => (
            <section key={i} className="fin-card" aria-label={accountingPlatformLabels[s.platform]}>
              <h3>{accountingPlatformLabels[s.platform]}</h3>
              <dl className="fin-figures">
                <div><dt>{t("accountingSync.lastSync")}</dt><dd>{s.lastSync ? formatDate(s.lastSync, lang) : "—"}</dd></div>
                <div><dt>{t("accountingSync.exported")}</dt><dd>{s.exportedCount}</dd></div>
                <div><dt>{t("accountingSync.pending")}</dt><dd>{s.pendingCount}</dd></div>
              </dl>
            </section>
          ))}
        </div>
      )}
      <section className="fin-card" aria-label={t("accountingSync.connections")}>
        <h3>{t("accountingSync.connections")}</h3>
        {connections.length === 0 ? (
          <p className="muted">{t("accountingSync.noConnections")}</p>
        ) : (
          connections.map((c) => (
            <div key={c.id} className="fin-connection" data-testid="accounting-connection">
              <strong>{accountingPlatformLabels[c.platform] ?? c.platform}</strong>
              <span className={`fin-pill ${c.status === "active" ? "fin-pill--success" : "fin-pill--muted"}`}>{c.status ?? "—"}</span>
              {canEdit && (
                <>
                  <button type="button" className="btn" disabled={previewing} onClick={() => runPreview(c.id)}>
                    <Eye aria-hidden="true" /> {t("accountingSync.dryRun")}
                  </button>
                  <button type="button" className="btn" disabled={syncing} onClick={() => runSync(c.id)}>
                    {syncing ? <Loader2 className="fin-spin" aria-hidden="true" /> : <RefreshCw aria-hidden="true" />} {t("accountingSync.sync")}
                  </button>
                  <button type="button" className="btn" onClick={() => remove(c.id)}>
                    <Trash2 aria-hidden="true" /> {t("common.delete")}
                  </button>
                </>
              )}
            </div>
          ))
        )}
      </section>
      {preview && (
        <section className="fin-card" aria-label={t("accountingSync.dryRunResult")} data-testid="accounting-preview">
          <h3>{t("accountingSync.dryRunResult")} ({preview.count})</h3>
          {preview.count === 0 ? (
            <p className="muted">{t("accountingSync.nothingToExport")}</p>
          ) : (
            <ul className="fin-list">
              {preview.invoices.map((i) => (
                <li key={i.id}><span>{i.docNumber}</span><span>{formatCurrency(i.totalGross, "PLN", lang)}</span></li>
              ))}
            </ul>
          )}
        </section>
      )}
      {failed.length > 0 && (
        <section className="fin-card" aria-label={t("accountingSync.syncErrors")}>
          <h3>{t("accountingSync.syncErrors")} ({failed.length})</h3>
          <DataTable
            columns={[
              { key: "doc_number", header: t("accountingSync.invoiceNumber") },
              { key: "error_message", header: t("accountingSync.errorReason") },
            ]}
            rows={failed}
            rowKey={(r) => r.id}
          />
        </section>
      )}
    </div>
  );
}
