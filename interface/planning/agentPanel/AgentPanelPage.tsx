// The optimisation agents' page: settings, a run, its result to accept or dismiss, and the run history.
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Sparkles } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices/ToastProvider";
import { PageHeader } from "../../shell/components/PageHeader";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { formatCurrency, formatDateTime, formatNumber } from "../../shell/format";
import { errorText } from "../../shell/notices/errorText";
import { applyAgentSchedule, dismissAgentRun, getAgentHistory, runOptimization, type AgentRunRecord, type OptimizationResult } from "../agents";
import { AgentResultView } from "./AgentResultView";
import { AgentSettingsCard, defaultAgentSettings, type AgentSettings } from "./AgentSettingsCard";
import "../../sales/salesPages.css";
import "../planningPages.css";

// The run's decision as stored: a run nobody accepted or dismissed reads the same after a reload.
const STATE = {
  accepted: { text: "agents.accepted", look: "accepted" },
  dismissed: { text: "agents.rejected", look: "rejected" },
  undecided: { text: "agents.undecided", look: "pending" },
} as const;
const stateOf = (r: AgentRunRecord) => STATE[r.decision ?? "undecided"];

export default function AgentPanelPage() {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const { canAccess } = usePermissions();
  const toast = useToast();
  const userId = user?.id ?? null;
  const canEdit = canAccess("agent_panel", "edit");
  const [settings, setSettings] = useState<AgentSettings>(defaultAgentSettings);
  const [running, setRunning] = useState(false);
  const [result, setResult] = useState<OptimizationResult | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [history, setHistory] = useState<AgentRunRecord[]>([]);

  const loadHistory = useCallback(async () => {
    if (!userId) return;
    try {
      setHistory(await getAgentHistory(userId, 20));
    } catch (e) {
      toast.error(errorText(e, t));
    }
  }, [userId]); // eslint-disable-line react-hooks/exhaustive-deps -- toast and t are stable enough for a reload
  useEffect(() => {
    void loadHistory();
  }, [loadHistory]);

  if (!userId) return null;

  const optimise = async () => {
    setResult(null);
    setError(null);
    setRunning(true);
    try {
      setResult(await runOptimization({ ...settings, allowPrinterReassignment: true }, userId));
      await loadHistory();
    } catch (e) {
      const text = errorText(e, t);
      setError(text);
      toast.error(text);
    } finally {
      setRunning(false);
    }
  };
  const accept = async () => {
    if (!result) return;
    try {
      await applyAgentSchedule(userId, result);
      toast.success(t("agents.accepted"));
      setResult(null);
      await loadHistory();
    } catch (e) {
      toast.error(errorText(e, t));
    }
  };
  const dismiss = async () => {
    if (!result) return;
    try {
      await dismissAgentRun(userId, result.runId);
      toast.notify(t("agents.rejected"));
      setResult(null);
      await loadHistory();
    } catch (e) {
      toast.error(errorText(e, t));
    }
  };

  const lang = i18n.language;
  const columns: Column<AgentRunRecord>[] = [
    { key: "timestamp", header: t("agents.date"), render: (r) => formatDateTime(r.timestamp, lang) },
    { key: "mode", header: t("agents.mode"), render: (r) => <span className="plan-pill">{t(`agents.mode_${r.mode}`, r.mode)}</span> },
    { key: "makespan", header: t("agents.makespan"), className: "num", sortValue: (r) => r.result.makespan, render: (r) => `${formatNumber(r.result.makespan, 0, lang)} min` },
    { key: "totalCost", header: t("agents.totalCost"), className: "num", sortValue: (r) => r.result.totalCost, render: (r) => formatCurrency(r.result.totalCost, "PLN", lang) },
    { key: "savings", header: t("agents.savings"), className: "num", sortValue: (r) => r.result.savingsPercent, render: (r) => `${formatNumber(r.result.savingsPercent, 1, lang)}%` },
    {
      key: "decision", header: t("common.status"), sortValue: (r) => t(stateOf(r).text),
      render: (r) => <span className={`plan-pill ${stateOf(r).look}`}>{t(stateOf(r).text)}</span>,
    },
  ];

  return (
    <div className="plan-page">
      <PageHeader
        title={t("agents.title")}
        subtitle={t("agents.subtitle")}
        actions={canEdit && (
          <button type="button" className="btn btn-primary" onClick={optimise} disabled={running}>
            {running ? <span className="spinner" role="status" aria-hidden="true" style={{ width: 14, height: 14 }} /> : <Sparkles size={14} aria-hidden="true" />}
            {" "}{t(running ? "agents.optimizing" : "agents.optimize")}
          </button>
        )}
      />
      <AgentSettingsCard value={settings} onChange={setSettings} />
      {error && <div className="plan-error-card" role="alert">{error}</div>}
      {result && (
        <>
          <AgentResultView result={result} />
          {canEdit && (
            <div className="plan-row">
              <button type="button" className="btn btn-primary" onClick={accept}>{t("agents.accept")}</button>
              <button type="button" className="btn" onClick={dismiss}>{t("agents.dismiss")}</button>
            </div>
          )}
        </>
      )}
      <section className="plan-card">
        <h3>{t("agents.history")}</h3>
        <DataTable columns={columns} rows={history} rowKey={(r) => r.id} pageSize={20} empty={t("agents.noHistory")} />
      </section>
    </div>
  );
}
