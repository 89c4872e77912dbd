import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../shell/auth";
import { useToast } from "../../shell/notices";
import { QUOTING_FIELDS, defaultQuotingForm, loadQuotingSettings, quotingFormErrors, saveQuotingSettings, type QuotingForm } from "./quotingSettings";
import { SettingsNumberField } from "./SettingsNumberField";
import { useAccountForm } from "./useAccountForm";
import "./pricingSections.css";

export default function AutoQuotingSettingsSection() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const toast = useToast();
  const [form, setForm, loaded] = useAccountForm<QuotingForm>(user?.id, defaultQuotingForm, loadQuotingSettings);
  const [invalid, setInvalid] = useState<string[]>([]);
  const [saving, setSaving] = useState(false);
  if (!user) return null;

  const save = async () => {
    const found = quotingFormErrors(form);
    setInvalid(found);
    if (found.length > 0) {
      toast.error(t("settings.errors.notANumber"));
      return;
    }
    setSaving(true);
    try {
      await saveQuotingSettings(user.id, form);
      toast.success(t("settings.saved"));
    } catch (error) {
      toast.error(`${t("common.error")}: ${t(error instanceof Error ? error.message : String(error))}`);
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="settings-section-body" aria-busy={!loaded}>
      <h2 className="settings-section-title">{t("settings.quoting.title")}</h2>
      <div className="settings-form">
        {QUOTING_FIELDS.map((f) => (
          <SettingsNumberField
            key={f.column}
            name={f.column}
            label={t(f.label)}
            value={form[f.column]}
            step={f.step}
            min={f.min}
            max={f.max}
            error={invalid.includes(f.column) ? t("settings.errors.notANumber") : null}
            onChange={(text) => setForm((prev) => ({ ...prev, [f.column]: text }))}
          />
        ))}
      </div>
      <div className="settings-actions">
        <button type="button" className="btn btn-primary" onClick={save} disabled={saving}>
          {t("common.save")}
        </button>
      </div>
    </div>
  );
}
