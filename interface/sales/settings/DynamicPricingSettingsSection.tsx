import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Pencil, Trash2 } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { useConfirm, useToast } from "../../shell/notices";
import { usePermissions } from "../../shell/permissions";
import { listPricingRules, type PricingRule } from "../dynamicPricing";
import {
  DP_FLAGS, DP_NUMBER_FIELDS, DYNAMIC_PRICING_KEY, defaultDynamicPricingForm, dynamicPricingFormError,
  loadDynamicPricingForm, removeRule, saveDynamicPricingConfig, type DynamicPricingForm,
} from "./dynamicPricingSettings";
import { SettingsNumberField } from "./SettingsNumberField";
import { PricingRuleEditor } from "./PricingRuleEditor";
import { useAccountForm } from "./useAccountForm";
import "./pricingSections.css";

export default function DynamicPricingSettingsSection() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const toast = useToast();
  const { confirm } = useConfirm();
  const { canAccess, permissionsReady } = usePermissions();
  const [form, setForm, loaded] = useAccountForm<DynamicPricingForm>(user?.id, defaultDynamicPricingForm, loadDynamicPricingForm);
  const [rules, setRules] = useState<PricingRule[]>([]);
  const [editing, setEditing] = useState<PricingRule | "new" | null>(null);
  const [saving, setSaving] = useState(false);
  const visible = permissionsReady && canAccess(DYNAMIC_PRICING_KEY, "view");

  const reloadRules = useCallback(() => {
    listPricingRules().then(setRules, (error) => console.warn("[Settings] pricing rules could not be read:", error));
  }, []);
  useEffect(() => {
    if (visible) reloadRules();
  }, [visible, reloadRules, user?.id]);

  if (!user || !visible) return null;
  const canWrite = canAccess(DYNAMIC_PRICING_KEY, "edit");
  const failure = (error: unknown) => `${t("common.error")}: ${t(error instanceof Error ? error.message : String(error))}`;

  const save = async () => {
    const refused = dynamicPricingFormError(form);
    if (refused) {
      toast.error(t(refused));
      return;
    }
    setSaving(true);
    try {
      await saveDynamicPricingConfig(user.id, form);
      toast.success(t("common.saved"));
    } catch (error) {
      toast.error(failure(error));
    } finally {
      setSaving(false);
    }
  };

  const remove = async (rule: PricingRule) => {
    const yes = await confirm({ message: t("dynamicPricing.deleteRuleConfirm", { name: rule.name }), danger: true });
    if (!yes) return;
    try {
      await removeRule(user.id, rule.id);
      toast.success(t("common.deleted"));
      reloadRules();
    } catch (error) {
      toast.error(failure(error));
    }
  };

  return (
    <div className="settings-section-body" aria-busy={!loaded}>
      <h2 className="settings-section-title">{t("dynamicPricing.title")}</h2>
      <div className="settings-form">
        <label className="settings-field">
          {t("dynamicPricing.enabled")}
          <select
            name="enabled"
            value={String(form.enabled)}
            disabled={!canWrite}
            onChange={(e) => { const value = e.target.value; setForm((f) => ({ ...f, enabled: value === "1" ? 1 : 0 })); }}
          >
            <option value="0">{t("common.no")}</option>
            <option value="1">{t("common.yes")}</option>
          </select>
        </label>
        {DP_NUMBER_FIELDS.map((f) => (
          <SettingsNumberField
            key={f.column}
            name={f.column}
            label={t(f.label)}
            value={form[f.column]}
            min={f.min}
            max={f.max}
            step={f.step}
            disabled={!canWrite}
            onChange={(text) => setForm((prev) => ({ ...prev, [f.column]: text }))}
          />
        ))}
      </div>
      <fieldset className="settings-checks">
        <legend>{t("dynamicPricing.applyTo")}</legend>
        {DP_FLAGS.map((f) => (
          <label key={f.column}>
            <input
              type="checkbox"
              name={f.column}
              checked={form[f.column] === 1}
              disabled={!canWrite}
              onChange={(e) => { const checked = e.target.checked; setForm((prev) => ({ ...prev, [f.column]: checked ? 1 : 0 })); }}
            />
            {t(f.label)}
          </label>
        ))}
      </fieldset>
      <div className="settings-actions">
        <button type="button" className="btn btn-primary" onClick={save} disabled={!canWrite || saving}>
          {t("common.save")}
        </button>
      </div>
      <hr className="settings-divider" />
      <div className="settings-actions">
        <h3 className="settings-section-title">{t("dynamicPricing.rulesTitle")}</h3>
        <button type="button" className="btn" onClick={() => setEditing("new")} disabled={!canWrite}>
          {t("dynamicPricing.addRule")}
        </button>
      </div>
      {rules.length === 0 ? (
        <p className="muted">{t("dynamicPricing.noRules")}</p>
      ) : (
        <table className="settings-table" data-testid="pricing-rules">
          <thead>
            <tr>
              <th>{t("common.name")}</th>
              <th>{t("dynamicPricing.ruleTier")}</th>
              <th className="num">{t("dynamicPricing.ruleDiscountPct")}</th>
              <th className="num">{t("dynamicPricing.ruleMinOrder")}</th>
              <th>{t("dynamicPricing.ruleAppliesTo")}</th>
              <th>{t("dynamicPricing.enabled")}</th>
              <th>{t("common.actions")}</th>
            </tr>
          </thead>
          <tbody>
            {rules.map((rule) => (
              <tr key={rule.id}>
                <td translate="no">{rule.name}</td>
                <td>
                  <span className={`tier-badge tier-badge--${rule.tier}`}>{rule.tier.toUpperCase()}</span>
                </td>
                <td className="num">{`${rule.discount_pct}%`}</td>
                <td className="num">{rule.min_order_value ?? "—"}</td>
                <td translate="no">{rule.applies_to}</td>
                <td>{rule.enabled ? "✓" : "✗"}</td>
                <td className="settings-row-actions">
                  <button type="button" className="btn" aria-label={t("common.edit")} disabled={!canWrite} onClick={() => setEditing(rule)}>
                    <Pencil size={14} aria-hidden />
                  </button>
                  <button type="button" className="btn" aria-label={t("common.delete")} disabled={!canWrite} onClick={() => remove(rule)}>
                    <Trash2 size={14} aria-hidden />
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      {editing && (
        <PricingRuleEditor
          userId={user.id}
          rule={editing === "new" ? null : editing}
          onClose={() => setEditing(null)}
          onSaved={() => {
            setEditing(null);
            toast.success(t("common.saved"));
            reloadRules();
          }}
        />
      )}
    </div>
  );
}
