// One run's result: the three figures, the cost bars, recommendations, jobs without a printer and a summary.
import { AlertOctagon, AlertTriangle, Info } from "lucide-react";
import { useTranslation } from "react-i18next";
import { formatCurrency, formatDuration, formatNumber } from "../../shell/format";
import type { OptimizationResult } from "../agents";

const ICONS = { info: Info, warning: AlertTriangle, critical: AlertOctagon };
const PARTS = ["filament", "electricity", "labor", "depreciation", "changeover"] as const;

export function AgentResultView({ result }: { result: OptimizationResult }) {
  const { t, i18n } = useTranslation();
  const lang = i18n.language;
  const cost = result.costAnalysis;
  const placed = new Set(result.schedule.assignments.map((a) => a.jobId));
  const unassignable = result.batches.flatMap((b) => b.jobs).filter((j) => !placed.has(j.id));
  const printersUsed = new Set(result.schedule.assignments.map((a) => a.printerId)).size;
  return (
    <section className="plan-card" aria-label={t("agents.result")} data-testid="agent-result">
      <div className="plan-grid-3">
        <div className="plan-figure"><span className="label">{t("agents.makespan")}</span><span className="value">{formatDuration(Math.round(result.schedule.makespan))}</span></div>
        <div className="plan-figure"><span className="label">{t("agents.totalCost")}</span><span className="value">{formatCurrency(cost.totalCost, "PLN", lang)}</span></div>
        <div className="plan-figure"><span className="label">{t("agents.savings")}</span><span className="value">{formatNumber(result.savings.costSavedPercent, 1, lang)}%</span></div>
      </div>
      <h3>{t("agents.costBreakdown")}</h3>
      {PARTS.map((part) => {
        const amount = cost.costBreakdown[part];
        const share = cost.totalCost > 0 ? (amount / cost.totalCost) * 100 : 0;
        return (
          <div key={part} className="cost-bar">
            <span>{t(`agents.part_${part}`)}</span>
            <span className="track" role="img" aria-label={`${t(`agents.part_${part}`)} ${formatNumber(share, 0, lang)}%`}><span className="fill" style={{ width: `${share}%`, display: "block" }} /></span>
            <span className="num">{formatCurrency(amount, "PLN", lang)}</span>
          </div>
        );
      })}
      {result.recommendations.length > 0 && (
        <>
          <h3>{t("agents.recommendations")}</h3>
          <ul className="plan-list">
            {result.recommendations.map((r, i) => {
              const Icon = ICONS[r.severity];
              return (
                <li key={i}>
                  <span className={`plan-pill ${r.severity}`}><Icon size={12} aria-hidden="true" /> {t(`agents.severity_${r.severity}`)}</span>
                  <span translate="no">{r.message}</span>
                </li>
              );
            })}
          </ul>
        </>
      )}
      {unassignable.length > 0 && (
        <>
          <h3>{t("agents.unassignable")}</h3>
          <ul className="plan-list">
            {unassignable.map((j) => <li key={j.id}><span translate="no">{j.modelName}</span><span className="plan-muted" translate="no">{j.requiredMaterial} / {j.requiredColor ?? "—"}</span></li>)}
          </ul>
        </>
      )}
      {result.reasoning && <p className="plan-muted" translate="no">{result.reasoning}</p>}
      <div className="plan-row plan-muted">
        <span>{t("agents.jobsAssigned")}: {result.schedule.assignments.length}</span>
        <span>{t("agents.printersUsed")}: {printersUsed}</span>
        <span>{t("agents.changeovers")}: {result.schedule.changeovers.length}</span>
      </div>
    </section>
  );
}
