import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useToast } from "../../shell/notices";
import type { PricingRule } from "../dynamicPricing";
import { newRuleForm, ruleFormError, ruleFormOf, saveRule, type RuleForm } from "./dynamicPricingSettings";
import { SettingsNumberField } from "./SettingsNumberField";

const TIERS = [
  ["vip", "VIP"],
  ["standard", "Standard"],
  ["low", "Low"],
] as const;

export interface PricingRuleEditorProps {
  userId: string;
  /** The rule to edit, or null for a new one. */
  rule: PricingRule | null;
  onClose: () => void;
  onSaved: () => void;
}

/** The inline rule panel: a failed save keeps it open with what was typed. */
export function PricingRuleEditor({ userId, rule, onClose, onSaved }: PricingRuleEditorProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [form, setForm] = useState<RuleForm>(() => (rule ? ruleFormOf(rule) : newRuleForm()));
  const [saving, setSaving] = useState(false);
  const set = <K extends keyof RuleForm>(key: K, value: RuleForm[K]) => setForm((f) => ({ ...f, [key]: value }));

  const save = async () => {
    const refused = ruleFormError(form);
    if (refused) {
      toast.error(t(refused));
      return;
    }
    setSaving(true);
    try {
      await saveRule(userId, rule?.id ?? null, form);
      onSaved();
    } catch (error) {
      toast.error(`${t("common.error")}: ${t(error instanceof Error ? error.message : String(error))}`);
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="settings-rule-editor" data-testid="rule-editor">
      <h3 className="settings-section-title">{t(rule ? "dynamicPricing.editRule" : "dynamicPricing.addRule")}</h3>
      <div className="settings-form">
        <label className="settings-field">
          {t("common.name")}
          <input name="rule_name" value={form.name} onChange={(e) => set("name", e.target.value)} />
        </label>
        <label className="settings-field">
          {t("dynamicPricing.ruleTier")}
          <select name="rule_tier" value={form.tier} onChange={(e) => set("tier", e.target.value as RuleForm["tier"])}>
            {TIERS.map(([value, label]) => (
              <option key={value} value={value}>{label}</option>
            ))}
          </select>
        </label>
        <SettingsNumberField name="rule_discount_pct" label={t("dynamicPricing.ruleDiscountPct")} value={form.discount_pct} min={0} max={100} step={0.5} onChange={(v) => set("discount_pct", v)} />
        <SettingsNumberField name="rule_min_order_value" label={t("dynamicPricing.ruleMinOrder")} value={form.min_order_value} min={0} step={10} onChange={(v) => set("min_order_value", v)} />
        <SettingsNumberField name="rule_max_discount_amount" label={t("dynamicPricing.ruleMaxDiscount")} value={form.max_discount_amount} min={0} step={5} onChange={(v) => set("max_discount_amount", v)} />
        <label className="settings-field">
          {t("dynamicPricing.ruleAppliesTo")}
          <select name="rule_applies_to" value={form.applies_to} onChange={(e) => set("applies_to", e.target.value as RuleForm["applies_to"])}>
            <option value="all">{t("common.all")}</option>
            <option value="category">{t("dynamicPricing.ruleCategory")}</option>
            <option value="model">{t("dynamicPricing.ruleModel")}</option>
          </select>
        </label>
        <label className="settings-field">
          {t("dynamicPricing.ruleValidFrom")}
          <input type="date" name="rule_valid_from" value={form.valid_from} onChange={(e) => set("valid_from", e.target.value)} />
        </label>
        <label className="settings-field">
          {t("dynamicPricing.ruleValidTo")}
          <input type="date" name="rule_valid_to" value={form.valid_to} onChange={(e) => set("valid_to", e.target.value)} />
        </label>
      </div>
      <label className="settings-checks">
        <input type="checkbox" name="rule_enabled" checked={form.enabled} onChange={(e) => set("enabled", e.target.checked)} />
        {t("dynamicPricing.enabled")}
      </label>
      <div className="settings-actions">
        <button type="button" className="btn btn-primary" onClick={save} disabled={saving}>
          {t("common.save")}
        </button>
        <button type="button" className="btn" onClick={onClose}>
          {t("common.cancel")}
        </button>
      </div>
    </div>
  );
}
