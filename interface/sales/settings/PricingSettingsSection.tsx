import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../shell/auth";
import { useToast } from "../../shell/notices";
import {
  PRICING_FIELDS, VAT_CHOICES, MAX_FEE_PCT, PricingFormError, defaultPricingForm, loadPricingSettings, savePricingSettings,
  validatePricingForm, type PricingForm,
} from "./pricingSettings";
import { SettingsNumberField } from "./SettingsNumberField";
import { useAccountForm } from "./useAccountForm";
import "./pricingSections.css";

export default function PricingSettingsSection() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const toast = useToast();
  const [form, setForm, loaded] = useAccountForm<PricingForm>(user?.id, defaultPricingForm, loadPricingSettings);
  const [errors, setErrors] = useState<Record<string, string>>({});
  const [saving, setSaving] = useState(false);
  if (!user) return null;

  const set = (column: string, text: string) => setForm((f) => ({ ...f, [column]: text }));

  const save = async () => {
    const found = validatePricingForm(form);
    setErrors(found);
    if (Object.keys(found).length > 0) {
      toast.error(t("settings.errors.fixFields"));
      return;
    }
    setSaving(true);
    try {
      await savePricingSettings(user.id, form);
      toast.success(t("settings.saved"));
    } catch (error) {
      if (error instanceof PricingFormError) setErrors(error.errors);
      toast.error(`${t("common.error")}: ${t(error instanceof Error ? error.message : String(error))}`);
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="settings-section-body" aria-busy={!loaded}>
      <h2 className="settings-section-title">{t("settings.pricing")}</h2>
      <div className="settings-form">
        {PRICING_FIELDS.map((f) => {
          const error = errors[f.column] ? t(errors[f.column]) : null;
          if (f.kind === "vat") {
            return (
              <label key={f.column} className="settings-field">
                {t(f.label)}
                <select name={f.column} value={form[f.column]} onChange={(e) => set(f.column, e.target.value)}>
                  {VAT_CHOICES.map((v) => (
                    <option key={v} value={String(v)}>{`${v}%`}</option>
                  ))}
                  {!(VAT_CHOICES as readonly number[]).includes(Number(form[f.column])) && (
                    <option value={form[f.column]}>{`${form[f.column]}%`}</option>
                  )}
                </select>
                {error && <span className="settings-field-error" role="alert">{error}</span>}
              </label>
            );
          }
          return (
            <SettingsNumberField
              key={f.column}
              name={f.column}
              label={t(f.label)}
              value={form[f.column]}
              step={f.step}
              min={f.kind === "fee" ? 0 : undefined}
              max={f.kind === "fee" ? MAX_FEE_PCT : undefined}
              error={error}
              // a typed negative commission becomes 0 at once
              onChange={(text) => set(f.column, f.kind === "fee" && Number(text) < 0 ? "0" : text)}
            />
          );
        })}
        <label className="settings-field">
          {t("settings.currency")}
          <input
            name="currency"
            value={form.currency}
            maxLength={3}
            onChange={(e) => set("currency", e.target.value.toUpperCase().slice(0, 3))}
          />
          {errors.currency && <span className="settings-field-error" role="alert">{t(errors.currency)}</span>}
        </label>
      </div>
      <div className="settings-actions">
        <button type="button" className="btn btn-primary" onClick={save} disabled={saving}>
          {t("common.save")}
        </button>
      </div>
    </div>
  );
}
