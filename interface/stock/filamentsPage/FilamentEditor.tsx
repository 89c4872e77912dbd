// Adds or edits a filament: the basics, colour, form and handling, resin
// figures, reorder point and notes.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { CurrencyPicker } from "../../shell/components/CurrencyPicker";
import { MATERIAL_DENSITIES, MATERIAL_FORMS, RESIN_TYPES, materialDefaults } from "../filamentRules";
import { NEW_FILAMENT_FORM, filamentFormOf, type FilamentForm } from "../filamentForm";
import { saveFilament, type FilamentRow } from "../filaments";
import { useDialogSave } from "../useDialogSave";
import { ColorModePicker } from "./ColorModePicker";
import { MAX_NAME_LENGTH, MAX_NOTE_LENGTH } from "../../shell/textBounds";

export interface FilamentEditorProps {
  accountId: string;
  /** The filament edited, "new" for a new one, null while closed. */
  editing: FilamentRow | "new" | null;
  materials: string[];
  brands: string[];
  onClose(): void;
  onSaved(): void;
}

type TextField = { [K in keyof FilamentForm]: FilamentForm[K] extends string ? K : never }[keyof FilamentForm];

export function FilamentEditor({ accountId, editing, materials, brands, onClose, onSaved }: FilamentEditorProps) {
  const { t } = useTranslation();
  const [form, setForm] = useState<FilamentForm>(NEW_FILAMENT_FORM);
  const { saving, error, setError, submit, fields } = useDialogSave(async () => {
    if (editing) await saveFilament(accountId, editing === "new" ? null : editing, form);
  }, onSaved, editing);
  useEffect(() => {
    setForm(editing && editing !== "new" ? filamentFormOf(editing) : NEW_FILAMENT_FORM);
    setError(null);
  }, [editing]); // eslint-disable-line react-hooks/exhaustive-deps

  const set = (patch: Partial<FilamentForm>) => setForm((f) => ({ ...f, ...patch }));
  const chooseMaterial = (material: string) =>
    setForm((f) => {
      const d = materialDefaults(material, f.density_g_cm3);
      return {
        ...f, material, is_abrasive: d.is_abrasive, requires_drying: d.requires_drying, requires_chamber: d.requires_chamber,
        density_g_cm3: d.density === null ? f.density_g_cm3 : String(d.density),
      };
    });
  const field = (key: TextField, label: string, extra: Record<string, unknown> = {}) => (
    <label className="stock-field">{t(label)}
      <input name={key} maxLength={MAX_NAME_LENGTH} value={form[key]} onChange={(e) => set({ [key]: e.target.value } as Partial<FilamentForm>)} {...extra} {...fields.input(key)} />
      {fields.message(key)}
    </label>
  );
  const resin = form.material_form === "resin";
  return (
    <Modal open={!!editing} title={t(editing === "new" ? "filaments.addNew" : "filaments.edit")} onClose={onClose} onSubmit={submit} size="lg"
      footer={<ModalSaveFooter onCancel={onClose} saving={saving} />}>
      <div className="stock-form">
        {field("name", "filaments.name", { autoFocus: true })}
        {field("brand", "filaments.brand", { list: "filament-brands" })}
        <label className="stock-field">{t("filaments.material")}
          <input name="material" list="filament-materials" maxLength={MAX_NAME_LENGTH} value={form.material} onChange={(e) => chooseMaterial(e.target.value)} {...fields.input("material")} />
          {fields.message("material")}
        </label>
        {field("color", "filaments.colorName")}
        {field("weight_initial_g", "filaments.weightInitial", { inputMode: "decimal" })}
        {field("weight_current_g", "filaments.weightCurrent", { inputMode: "decimal" })}
        {field("purchase_price", "filaments.price", { inputMode: "decimal" })}
        <div className="stock-field">
          <CurrencyPicker value={form.currency} onChange={(currency) => set({ currency })} label={t("currencies.label")} />
        </div>
        {field("purchase_date", "filaments.purchaseDate", { type: "date" })}
        <div className="stock-wide"><ColorModePicker value={{ mode: form.color_mode, primary: form.color_primary, secondary: form.color_secondary, tertiary: form.color_tertiary }}
          onChange={(v) => set({ color_mode: v.mode, color_primary: v.primary, color_secondary: v.secondary, color_tertiary: v.tertiary })} /></div>
        <label className="stock-field">{t("filaments.material_form")}
          <select name="material_form" value={form.material_form} onChange={(e) => set({ material_form: e.target.value })}>
            {MATERIAL_FORMS.map((m) => <option key={m} value={m}>{t(`filaments.form_${m}`)}</option>)}
          </select>
        </label>
        {field("diameter_mm", "filaments.diameter", { inputMode: "decimal" })}
        {field("density_g_cm3", "filaments.density", { inputMode: "decimal", placeholder: String(MATERIAL_DENSITIES[form.material] ?? "") })}
        <div className="stock-field stock-checks">
          {(["is_abrasive", "requires_drying", "requires_chamber"] as const).map((k) => (
            <label key={k}><input type="checkbox" name={k} checked={form[k]} onChange={(e) => set({ [k]: e.target.checked })} /> {t(`filaments.${k}`)}</label>
          ))}
        </div>
        {resin && (
          <>
            {field("volume_ml", "filaments.volume", { inputMode: "decimal" })}
            {field("volume_remaining_ml", "filaments.volumeRemaining", { inputMode: "decimal" })}
            {field("cost_per_ml", "filaments.costPerMl", { inputMode: "decimal", placeholder: "PLN/ml" })}
            <label className="stock-field">{t("filaments.resinType")}
              <select name="resin_type" value={form.resin_type} onChange={(e) => set({ resin_type: e.target.value })}>
                <option value="">—</option>
                {RESIN_TYPES.map((r) => <option key={r} value={r}>{t(`filaments.resin_${r}`)}</option>)}
              </select>
            </label>
            {field("wash_time_min", "filaments.washTime", { type: "number", step: 0.5, min: 0 })}
            {field("cure_time_min", "filaments.cureTime", { type: "number", step: 0.5, min: 0 })}
            {field("fep_lifetime_ml", "filaments.fepLifetime", { type: "number", step: 10, min: 0 })}
          </>
        )}
        {field("reorder_point_g", "filaments.reorderPoint", { inputMode: "decimal" })}
        <label className="stock-field stock-wide">{t("common.notes")}
          <textarea name="notes" maxLength={MAX_NOTE_LENGTH} value={form.notes} onChange={(e) => set({ notes: e.target.value })} />
        </label>
        {error && <p className="field-error stock-wide" role="alert">{error}</p>}
      </div>
      <datalist id="filament-materials">{materials.map((m) => <option key={m} value={m} />)}</datalist>
      <datalist id="filament-brands">{brands.map((b) => <option key={b} value={b} />)}</datalist>
    </Modal>
  );
}
