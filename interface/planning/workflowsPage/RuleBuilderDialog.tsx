// The rule builder: name and switch, WHEN (event and its condition), THEN (action and its parameters).
// A stored rule opens as it is: words the lists lack are offered too, and what has no field is listed.
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import type { ConditionValue } from "../workflows/workflowTypes";
import { BUILDER_ACTIONS, BUILDER_TRIGGERS, SEVERITIES, choicesWith, defaultParams, type RuleForm } from "./ruleForm";

export function RuleBuilderDialog({ initial, editing, onClose, onSave }: {
  initial: RuleForm;
  editing: boolean;
  onClose: () => void;
  onSave: (form: RuleForm) => Promise<void>;
}) {
  const { t } = useTranslation();
  const [form, setForm] = useState<RuleForm>(initial);
  const [saving, setSaving] = useState(false);
  const set = (patch: Partial<RuleForm>) => setForm((f) => ({ ...f, ...patch }));
  const blankName = form.name.trim() === "";
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (blankName) return;
    setSaving(true);
    await onSave(form);
    setSaving(false);
  };
  const condition = (key: string, label: string, min: number, placeholder: string) => (
    <label className="plan-field">{t(label)}
      <input type="number" min={min} placeholder={placeholder} value={form.conditions[key] ?? ""} onChange={(e) => set({ conditions: { ...form.conditions, [key]: e.target.value } })} />
    </label>
  );
  const param = (key: string, value: string) => set({ params: { ...form.params, [key]: value } });
  const word = (prefix: string, w: string) => t(`${prefix}${w}`, w);
  // Keys and values are the rule's own data; action names are the dictionaries' texts.
  const kept = (label: string, shown: string[], data = true) => shown.length > 0 && (
    <p className="plan-muted wide">{t(label)}: <span translate={data ? "no" : undefined}>{shown.join(", ")}</span></p>
  );
  const pairs = (values: Record<string, ConditionValue>) => Object.entries(values).map(([k, v]) => `${k} = ${JSON.stringify(v)}`);
  return (
    <Modal open title={t(editing ? "ruleBuilder.editRule" : "ruleBuilder.newRule")} onClose={onClose} onSubmit={submit}
      footer={<ModalSaveFooter onCancel={onClose} saving={saving || blankName} />}>
      <div className="sales-form">
        <label className="plan-check wide">
          <input type="checkbox" checked={form.enabled} onChange={(e) => set({ enabled: e.target.checked })} />
          {t(form.enabled ? "ruleBuilder.enabled" : "ruleBuilder.disabled")}
        </label>
        <label className="plan-field wide">{t("ruleBuilder.name")}
          <input required className={form.name !== "" && blankName ? "invalid" : undefined} value={form.name} onChange={(e) => set({ name: e.target.value })} />
        </label>
        <label className="plan-field">{t("ruleBuilder.when")}
          <select value={form.trigger} onChange={(e) => set({ trigger: e.target.value, conditions: {}, keptConditions: {} })}>
            {choicesWith(BUILDER_TRIGGERS, initial.trigger).map((w) => <option key={w} value={w}>{word("ruleBuilder.trigger_", w)}</option>)}
          </select>
        </label>
        {kept("ruleBuilder.otherConditions", pairs(form.keptConditions))}
        {form.trigger === "stock_low" && condition("threshold", "ruleBuilder.threshold", 0, "10")}
        {form.trigger === "deadline_approaching" && condition("hoursBeforeDeadline", "ruleBuilder.hoursThreshold", 1, "24")}
        <label className="plan-field">{t("ruleBuilder.then")}
          <select value={form.action} onChange={(e) => set({ action: e.target.value, params: defaultParams(e.target.value), keptParams: {} })}>
            {choicesWith(BUILDER_ACTIONS, initial.action).map((a) => <option key={a} value={a}>{word("ruleBuilder.action_", a)}</option>)}
          </select>
        </label>
        {kept("ruleBuilder.otherParams", pairs(form.keptParams))}
        {form.action === "update_status" && (
          <label className="plan-field">{t("ruleBuilder.targetStatus")}
            <input placeholder={t("ruleBuilder.targetStatusPlaceholder")} value={form.params.status ?? ""} onChange={(e) => param("status", e.target.value)} />
          </label>
        )}
        {form.action === "requeue_job" && (
          <label className="plan-field">{t("ruleBuilder.maxRetries")}
            <input type="number" min={1} max={10} value={form.params.maxRetries ?? "3"} onChange={(e) => param("maxRetries", e.target.value)} />
          </label>
        )}
        {form.action === "create_notification" && (
          <>
            <label className="plan-field wide">{t("ruleBuilder.messageTemplate")}
              <input value={form.params.message ?? ""} onChange={(e) => param("message", e.target.value)} />
            </label>
            <label className="plan-field">{t("ruleBuilder.severity")}
              <select value={form.params.severity ?? "info"} onChange={(e) => param("severity", e.target.value)}>
                {choicesWith(SEVERITIES, initial.params.severity ?? "info").map((s) => <option key={s} value={s}>{word("ruleBuilder.severity_", s)}</option>)}
              </select>
            </label>
          </>
        )}
        {kept("ruleBuilder.laterActions", form.laterActions.map((a) => word("ruleBuilder.action_", a.type)), false)}
      </div>
    </Modal>
  );
}
