import { useState } from "react";
import { useTranslation } from "react-i18next";
import { RefreshCw } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { useToast } from "../../shell/notices";
import { requireModuleLevel, usePermissions } from "../../shell/permissions";
import { formatNumber } from "../../shell/format";
import { recalculateCustomerScores } from "../customerScoring";
import {
  SCORING_KEY, SCORING_LIMIT_FIELDS, SCORING_WEIGHT_FIELDS, defaultScoringForm, loadScoringForm, saveScoringConfig,
  scoringFormError, scoringWeightSummary, type ScoringForm,
} from "./scoringSettings";
import { SettingsNumberField } from "./SettingsNumberField";
import { useAccountForm } from "./useAccountForm";
import "./pricingSections.css";

export default function CustomerScoringSettingsSection() {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const toast = useToast();
  const { canAccess, permissionsReady } = usePermissions();
  const [form, setForm, loaded] = useAccountForm<ScoringForm>(user?.id, defaultScoringForm, loadScoringForm);
  const [running, setRunning] = useState(false);
  const [saving, setSaving] = useState(false);
  if (!user || !permissionsReady || !canAccess(SCORING_KEY, "view")) return null;
  const canWrite = canAccess(SCORING_KEY, "edit");

  const summary = scoringWeightSummary(form);
  const set = (column: string, text: string) => setForm((f) => ({ ...f, [column]: text }));
  const failure = (error: unknown) => t(error instanceof Error ? error.message : String(error));

  const save = async () => {
    const refused = scoringFormError(form);
    if (refused) {
      toast.error(t(refused));
      return;
    }
    setSaving(true);
    try {
      await saveScoringConfig(user.id, form);
      toast.success(t("common.saved"));
    } catch (error) {
      toast.error(`${t("common.error")}: ${failure(error)}`);
    } finally {
      setSaving(false);
    }
  };

  const recalculateAllNow = async () => {
    setRunning(true);
    try {
      await requireModuleLevel(user.id, SCORING_KEY, "edit");
      const r = await recalculateCustomerScores(user.id);
      toast.success(t("customerScoring.recalculateSuccess", { count: r.updated, transitions: r.transitions }));
    } catch (error) {
      console.warn("[Settings] recalculation failed:", error);
      toast.error(t("customerScoring.recalculateError"));
    } finally {
      setRunning(false);
    }
  };

  const scaled = summary !== null && summary.sum !== 100;
  return (
    <div className="page-section settings-section-body" aria-busy={!loaded}>
      <h2 className="settings-section-title">{t("customerScoring.configTitle")}</h2>
      <p className={`settings-sum ${summary?.sum === 100 ? "settings-sum--ok" : "settings-sum--off"}`} data-testid="weights-sum">
        {`${t("customerScoring.weightsSum")}: ${summary ? formatNumber(summary.sum, 2, i18n.language) : "—"}/100`}
        {scaled && ` — ${t("customerScoring.weightsScaled")}`}
      </p>
      <div className="settings-weights">
        {SCORING_WEIGHT_FIELDS.map((f) => (
          <SettingsNumberField
            key={f.column}
            name={f.column}
            label={
              scaled && summary
                ? `${t(f.label)} (${formatNumber(summary.shares[f.column], 2, i18n.language)}%)`
                : t(f.label)
            }
            value={form[f.column]}
            min={0}
            max={100}
            disabled={!canWrite}
            onChange={(text) => set(f.column, text)}
          />
        ))}
      </div>
      <div className="settings-form">
        {SCORING_LIMIT_FIELDS.map((f) => (
          <SettingsNumberField
            key={f.column}
            name={f.column}
            label={`${t(f.label)}${f.range}`}
            value={form[f.column]}
            min={0}
            max={f.max}
            disabled={!canWrite}
            onChange={(text) => set(f.column, text)}
          />
        ))}
      </div>
      <div className="settings-actions">
        <button type="button" className="btn btn-primary" onClick={save} disabled={!canWrite || saving}>
          {t("common.save")}
        </button>
        <button type="button" className="btn" onClick={recalculateAllNow} disabled={!canWrite || running}>
          <RefreshCw size={14} className={running ? "spin" : undefined} aria-hidden />
          {t("customerScoring.recalculateAll")}
        </button>
      </div>
    </div>
  );
}
