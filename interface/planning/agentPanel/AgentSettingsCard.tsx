// The run's settings: mode, scope, horizon, the AI commentary and the device's auto-schedule switch.
import { useTranslation } from "react-i18next";
import type { OptimizationMode } from "../agents";
import { useAutoSchedule } from "../useAutoSchedule";

export interface AgentSettings {
  mode: OptimizationMode;
  scope: "all_pending" | "selected";
  timeHorizonDays: number;
  useLlmForTradeoffs: boolean;
}

export const defaultAgentSettings: AgentSettings = { mode: "balanced", scope: "all_pending", timeHorizonDays: 7, useLlmForTradeoffs: false };

const MODES: [OptimizationMode, string][] = [["time", "agents.modeTime"], ["cost", "agents.modeCost"], ["balanced", "agents.modeBalanced"]];

export function AgentSettingsCard({ value, onChange }: { value: AgentSettings; onChange: (next: AgentSettings) => void }) {
  const { t } = useTranslation();
  const auto = useAutoSchedule();
  const set = (patch: Partial<AgentSettings>) => onChange({ ...value, ...patch });
  return (
    <section className="plan-card" aria-label={t("agents.settings")}>
      <h3>{t("agents.settings")}</h3>
      <div className="plan-row" role="group" aria-label={t("agents.mode")}>
        {MODES.map(([mode, key]) => (
          <button key={mode} type="button" className="mode-pill" aria-pressed={value.mode === mode} onClick={() => set({ mode })}>{t(key)}</button>
        ))}
      </div>
      <div className="plan-row" role="radiogroup" aria-label={t("agents.scope")}>
        {(["all_pending", "selected"] as const).map((scope) => (
          <label key={scope} className="plan-check">
            <input type="radio" name="agent-scope" checked={value.scope === scope} onChange={() => set({ scope })} />
            {t(scope === "all_pending" ? "agents.scopeAll" : "agents.scopeSelected")}
          </label>
        ))}
      </div>
      <label className="plan-field">
        {t("agents.timeHorizon")}: {value.timeHorizonDays} {t("schedule.days")}
        <input type="range" min={1} max={90} value={value.timeHorizonDays} onChange={(e) => set({ timeHorizonDays: Number(e.target.value) })} />
      </label>
      <label className="plan-check">
        <input type="checkbox" checked={value.useLlmForTradeoffs} onChange={(e) => set({ useLlmForTradeoffs: e.target.checked })} />
        {t("agents.reasoning")} (LLM)
      </label>
      <label className="plan-check">
        <input type="checkbox" checked={auto.enabled} onChange={(e) => auto.toggle(e.target.checked)} />
        {t("agents.autoScheduleNewOrders")}
      </label>
      <span className="plan-muted">{t(auto.enabled ? "agents.autoScheduleOn" : "agents.autoScheduleOff")}</span>
    </section>
  );
}
