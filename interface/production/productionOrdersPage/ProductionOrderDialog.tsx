// Adding or editing one production order.
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { CurrencyPicker } from "../../shell/components/CurrencyPicker";
import { useToast } from "../../shell/notices/ToastProvider";
import { errorText } from "../../shell/notices/errorText";
import { PRODUCTION_PRIORITIES, PRODUCTION_STATUSES, saveProductionOrder, type ProductionOrderForm } from "../productionOrders";
import { priorityText, statusText } from "./orderTexts";

type Choice = { id: string; name: string };

export function ProductionOrderDialog({ accountId, id, initial, choices, onClose, onSaved }: {
  accountId: string; id: string | null; initial: ProductionOrderForm; choices: { models: Choice[]; printers: Choice[]; orders: Choice[] };
  onClose(): void; onSaved(newId: string, form: ProductionOrderForm): void;
}) {
  const { t } = useTranslation();
  const toast = useToast();
  const [form, setForm] = useState(initial);
  const [saving, setSaving] = useState(false);
  const set = <K extends keyof ProductionOrderForm>(k: K, v: ProductionOrderForm[K]) => setForm((f) => ({ ...f, [k]: v }));
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    setSaving(true);
    try {
      const saved = await saveProductionOrder(accountId, id, form);
      toast.success(t("common.success"));
      onSaved(saved, form);
    } catch (error) {
      toast.error(errorText(error, t));
    } finally {
      setSaving(false);
    }
  };
  const select = (key: "order_id" | "model_id" | "printer_id", label: string, list: Choice[]) => (
    <label className="prod-field">
      {t(label)}
      <select name={key} value={form[key]} onChange={(e) => set(key, e.target.value)}>
        <option value="">—</option>
        {list.map((c) => <option key={c.id} value={c.id} translate="no">{c.name}</option>)}
      </select>
    </label>
  );
  return (
    <Modal open title={t(id ? "productionOrders.edit" : "productionOrders.add")} onClose={onClose} onSubmit={submit} footer={<ModalSaveFooter onCancel={onClose} saving={saving} />}>
      <div className="prod-form">
        {select("order_id", "productionOrders.order", choices.orders)}
        {select("model_id", "jobsPage.model", choices.models)}
        {select("printer_id", "jobsPage.printer", choices.printers)}
        <label className="prod-field">
          {t("jobsPage.quantity")}
          <input type="text" inputMode="numeric" name="quantity" value={String(form.quantity)} onChange={(e) => set("quantity", e.target.value)} />
        </label>
        <label className="prod-field">
          {t("common.status")}
          <select name="status" value={form.status} onChange={(e) => set("status", e.target.value)}>
            {PRODUCTION_STATUSES.map((s) => <option key={s} value={s}>{statusText(t, s)}</option>)}
          </select>
        </label>
        <label className="prod-field">
          {t("productionOrders.priority")}
          <select name="priority" value={form.priority} onChange={(e) => set("priority", e.target.value)}>
            {PRODUCTION_PRIORITIES.map((p) => <option key={p} value={p}>{priorityText(t, p)}</option>)}
          </select>
        </label>
        <label className="prod-field">
          {t("productionOrders.start")}
          <input type="datetime-local" name="scheduled_start" value={form.scheduled_start} onChange={(e) => set("scheduled_start", e.target.value)} />
        </label>
        <label className="prod-field">
          {t("productionOrders.end")}
          <input type="datetime-local" name="scheduled_end" value={form.scheduled_end} onChange={(e) => set("scheduled_end", e.target.value)} />
        </label>
        <label className="prod-field">
          {t("productionOrders.externalCost")}
          <input type="text" inputMode="decimal" name="external_cost" value={String(form.external_cost)} onChange={(e) => set("external_cost", e.target.value)} />
        </label>
        <div className="prod-field">
          <CurrencyPicker value={form.external_cost_currency} showRate={false} label={t("productionOrders.currency")} onChange={(c: string) => set("external_cost_currency", c)} />
        </div>
        <label className="prod-field wide">
          {t("common.notes")}
          <textarea name="notes" value={form.notes} onChange={(e) => set("notes", e.target.value)} />
        </label>
      </div>
    </Modal>
  );
}
