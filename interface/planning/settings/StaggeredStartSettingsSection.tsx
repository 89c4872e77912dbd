// The settings section of the farm's power limits: heating and power budget,
// staggered start, quiet hours, and a status line of what is heating now.
import { useEffect, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices/ToastProvider";
import {
  POWER_LIMITS, clampPowerValue, defaultPowerConfig, getPowerStatus, loadPowerConfig, loadQuietHours, loadStaggeredStartConfig,
  savePowerSection, type PowerStatus, type StartPriority,
} from "../power/powerSettings";
import "../planningPages.css";
import { failureNotice } from "../../shell/notices/errorText";

type Field = keyof typeof POWER_LIMITS;
const FIELDS: [Field, string, number][] = [
  ["max_simultaneous_heating", "continuousPrinting.maxSimultaneousHeating", 1],
  ["power_budget_w", "continuousPrinting.powerBudgetW", 100],
  ["per_printer_peak_w", "continuousPrinting.perPrinterPeakW", 10],
  ["heating_time_min", "continuousPrinting.heatingTimeMin", 1],
];
const PRIORITIES: [StartPriority, string][] = [
  ["queue_position", "continuousPrinting.priorityQueuePosition"], ["deadline", "continuousPrinting.priorityDeadline"], ["printer_idle_time", "continuousPrinting.priorityIdleTime"],
];

export default function StaggeredStartSettingsSection() {
  const { t } = useTranslation();
  const { canAccess } = usePermissions();
  const { user } = useAuth();
  const toast = useToast();
  const canEdit = canAccess("settings", "edit");
  const [ready, setReady] = useState(false);
  const [enabled, setEnabled] = useState(true);
  const [delay, setDelay] = useState(3);
  const [priority, setPriority] = useState<StartPriority>("queue_position");
  const [values, setValues] = useState<Record<Field, string>>(() => ({
    max_simultaneous_heating: "3", power_budget_w: String(defaultPowerConfig.power_budget_w),
    per_printer_peak_w: String(defaultPowerConfig.per_printer_peak_w), heating_time_min: String(defaultPowerConfig.heating_time_min),
  }));
  const [quiet, setQuiet] = useState({ start: "", end: "" });
  const [status, setStatus] = useState<PowerStatus | null>(null);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    (async () => {
      const [staggered, power] = await Promise.all([loadStaggeredStartConfig(), loadPowerConfig()]).catch(() => [null, null] as const);
      if (staggered && power) {
        setValues({
          max_simultaneous_heating: String(staggered.max_simultaneous_starts), power_budget_w: String(power.power_budget_w),
          per_printer_peak_w: String(power.per_printer_peak_w), heating_time_min: String(power.heating_time_min),
        });
      }
      setQuiet(await loadQuietHours().catch(() => ({ start: "", end: "" })));
      setStatus(await getPowerStatus().catch(() => null));
      setReady(true);
    })();
  }, []);
  if (!ready) return null;

  const clampField = (field: Field) => {
    try {
      setValues((v) => ({ ...v, [field]: String(clampPowerValue(field, v[field])) }));
    } catch {
      // Left as typed: the save names the field.
    }
  };
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setSaving(true);
    try {
      const n = (f: Field) => clampPowerValue(f, values[f]);
      const heating = n("max_simultaneous_heating");
      await savePowerSection(
        user?.id ?? "",
        { enabled, delay_between_starts_min: Math.max(1, delay), max_simultaneous_starts: heating, priority_order: priority },
        { max_simultaneous_heating: heating, power_budget_w: n("power_budget_w"), per_printer_peak_w: n("per_printer_peak_w"), heating_time_min: n("heating_time_min") },
        { start: quiet.start || null, end: quiet.end || null },
      );
      setValues((v) => ({ ...v, ...Object.fromEntries(FIELDS.map(([f]) => [f, String(n(f))])) }));
      toast.success(t("settings.saved"));
    } catch (error) {
      toast.error(failureNotice(error, t));
    } finally {
      setSaving(false);
    }
  };
  const off = !enabled || !canEdit;
  return (
    <form className="plan-section" onSubmit={submit} aria-labelledby="power-heading">
      <h2 id="power-heading" className="settings-section-title">{t("continuousPrinting.powerManagement")}</h2>
      <p className="plan-muted">{t("continuousPrinting.powerManagementDesc")}</p>
      {status && (
        <div className="plan-row plan-muted" role="status">
          <span>{t("continuousPrinting.printersHeating")}: {status.printers_heating} / {status.max_heating}</span>
          <span>{t("continuousPrinting.currentPower")}: {status.current_power_w} W / {status.budget_w} W</span>
          {status.queue.length > 0 && <span>{t("continuousPrinting.queueLength")}: {status.queue.length}</span>}
        </div>
      )}
      <label className="plan-check"><input type="checkbox" checked={enabled} disabled={!canEdit} onChange={(e) => setEnabled(e.target.checked)} />{t("continuousPrinting.staggeredEnabled")}</label>
      <div className="plan-grid-3">
        {FIELDS.map(([field, label, step]) => (
          <label key={field} className="plan-field">{t(label)}
            <input type="number" name={field} min={POWER_LIMITS[field][0]} max={POWER_LIMITS[field][1]} step={step} disabled={off} value={values[field]}
              onChange={(e) => { const value = e.target.value; setValues((v) => ({ ...v, [field]: value })); }} onBlur={() => clampField(field)} />
          </label>
        ))}
        <label className="plan-field">{t("continuousPrinting.delayBetweenStarts")}
          <input type="number" min={1} max={60} disabled={off} value={delay} onChange={(e) => setDelay(Math.max(1, Number(e.target.value) || 1))} />
        </label>
        <label className="plan-field">{t("continuousPrinting.priorityOrder")}
          <select disabled={off} value={priority} onChange={(e) => setPriority(e.target.value as StartPriority)}>
            {PRIORITIES.map(([p, key]) => <option key={p} value={p}>{t(key)}</option>)}
          </select>
        </label>
        <label className="plan-field">{t("continuousPrinting.quietHoursStart")}
          <input type="time" disabled={off} value={quiet.start} onChange={(e) => { const value = e.target.value; setQuiet((q) => ({ ...q, start: value })); }} />
        </label>
        <label className="plan-field">{t("continuousPrinting.quietHoursEnd")}
          <input type="time" disabled={off} value={quiet.end} onChange={(e) => { const value = e.target.value; setQuiet((q) => ({ ...q, end: value })); }} />
        </label>
      </div>
      {canEdit && <div className="plan-row"><button type="submit" className="btn btn-primary" disabled={saving}>{t("common.save")}</button></div>}
    </form>
  );
}
