// A filament's reorder settings beside its fill and forecast.
import { useEffect, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { formatNumber } from "../../shell/format";
import { parseDecimal } from "../../shell/input";
import { getReorderSettings, saveReorderSettings } from "../../planning/analytics/reorderSettings";
import type { ConsumptionForecast } from "../../planning/analytics";
import type { FilamentListRow } from "../filaments";
import { listContactChoices, type ContactChoice } from "../stockRows";
import { useDialogSave } from "../useDialogSave";
import { FillBar } from "./FillBar";

export interface ReorderDialogProps {
  accountId: string;
  filament: FilamentListRow | null;
  forecast: ConsumptionForecast | undefined;
  onClose(): void;
  onDone(): void;
}

const DEFAULTS = { min: "200", reorder: "500", lead: "7", supplier: "" };

export function ReorderDialog({ accountId, filament, forecast, onClose, onDone }: ReorderDialogProps) {
  const { t, i18n } = useTranslation();
  const [form, setForm] = useState(DEFAULTS);
  const [suppliers, setSuppliers] = useState<ContactChoice[]>([]);
  const { saving, error, setError, submit } = useDialogSave(async () => {
    if (!filament) return;
    const whole = (v: string, key: string) => parseDecimal(v, key);
    await saveReorderSettings(accountId, filament.id, {
      min_weight_g: whole(form.min, "filaments.errors.weightInvalid"),
      reorder_weight_g: whole(form.reorder, "filaments.errors.weightInvalid"),
      lead_time_days: whole(form.lead, "filaments.errors.leadTimeInvalid"),
      preferred_supplier_id: form.supplier || null,
    });
  }, onDone);
  // The filament whose stored settings have arrived: until then the fields and the save wait,
  // since what was typed would be overwritten and a save would put the defaults over them.
  const [loadedFor, setLoadedFor] = useState<string | null>(null);
  const ready = !!filament && loadedFor === filament.id;
  useEffect(() => {
    setForm(DEFAULTS);
    setError(null);
    setLoadedFor(null);
    if (!filament) return;
    let live = true;
    listContactChoices(accountId).then((choices) => live && setSuppliers(choices), () => live && setSuppliers([]));
    getReorderSettings(accountId, filament.id).then((s) => {
      if (!live) return;
      if (s) setForm({ min: String(s.min_weight_g), reorder: String(s.reorder_weight_g), lead: String(s.lead_time_days), supplier: s.preferred_supplier_id ?? "" });
      setLoadedFor(filament.id);
    }, (e: unknown) => live && setError(e instanceof Error ? e.message : String(e)));
    return () => {
      live = false;
    };
  }, [filament, accountId]); // eslint-disable-line react-hooks/exhaustive-deps
  const send = (event: FormEvent) => (ready ? submit(event) : event.preventDefault());

  const days = forecast?.days_until_stockout;
  return (
    <Modal open={!!filament} title={t("filaments.reorderSettings")} onClose={onClose} onSubmit={send}
      footer={<ModalSaveFooter onCancel={onClose} saving={saving || !ready} />}>
      {filament && (
        <div className="stock-form">
          <p className="stock-dialog-lead stock-wide" translate="no">{filament.name}</p>
          <div className="stock-wide">
            <FillBar current={filament.weight_current_g} initial={filament.weight_initial_g} label={t("filaments.weight")}
              markers={[Number(form.min), Number(form.reorder)].filter(Number.isFinite)} />
          </div>
          <p className="stock-figure">{t("filaments.daysUntilStockout")}: <strong>{days === null || days === undefined ? "∞" : `${days} ${t("filaments.days")}`}</strong></p>
          <p className="stock-figure">{t("filaments.avgDaily")}: <strong>{formatNumber(forecast?.avg_daily_consumption_g ?? 0, 1, i18n.language)} g/{t("filaments.days").toLowerCase()}</strong></p>
          <label className="stock-field">{t("filaments.minWeight")}
            <input name="min_weight" disabled={!ready} type="number" step={10} min={0} value={form.min} onChange={(e) => { const value = e.target.value; setForm((f) => ({ ...f, min: value })); }} />
          </label>
          <label className="stock-field">{t("filaments.reorderWeight")}
            <input name="reorder_weight" disabled={!ready} type="number" step={10} min={0} value={form.reorder} onChange={(e) => { const value = e.target.value; setForm((f) => ({ ...f, reorder: value })); }} />
          </label>
          <label className="stock-field">{t("filaments.leadTimeDays")}
            <input name="lead_time" disabled={!ready} type="number" min={1} max={90} step={1} value={form.lead} onChange={(e) => { const value = e.target.value; setForm((f) => ({ ...f, lead: value })); }} />
          </label>
          {/* The supplier is one of the account's contacts, as the column refers to one. */}
          <label className="stock-field">{t("filaments.preferredSupplier")}
            <select name="supplier" disabled={!ready} value={form.supplier} onChange={(e) => { const value = e.target.value; setForm((f) => ({ ...f, supplier: value })); }}>
              <option value="">—</option>
              {suppliers.map((c) => <option key={c.id} value={c.id}>{c.name}</option>)}
            </select>
          </label>
          {error && <p className="field-error stock-wide" role="alert">{error}</p>}
        </div>
      )}
    </Modal>
  );
}
