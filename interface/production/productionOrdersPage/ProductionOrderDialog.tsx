// Adding or editing one production order.
import { useEffect, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { CurrencyPicker } from "../../shell/components/CurrencyPicker";
import { SearchableSelect, type Choice } from "../../shell/components/SearchableSelect";
import { useToast } from "../../shell/notices/ToastProvider";
import { errorText } from "../../shell/notices/errorText";
import {
  PRODUCTION_PRIORITIES, PRODUCTION_STATUSES, loadPrinterChoices, orderChoice, saveProductionOrder, searchOrderChoices,
  type ProductionOrderForm, type ProductionOrderRow,
} from "../productionOrders";
import { searchModelChoices } from "../modelChoices";
import { priorityText, statusText } from "./orderTexts";

/** Customer orders and models are many: the dialog searches them as the user types; printers are few. */
export function ProductionOrderDialog({ accountId, id, initial, row, onClose, onSaved }: {
  accountId: string; id: string | null; initial: ProductionOrderForm; row?: ProductionOrderRow;
  onClose(): void; onSaved(newId: string, form: ProductionOrderForm): void;
}) {
  const { t } = useTranslation();
  const toast = useToast();
  const [form, setForm] = useState(initial);
  const [saving, setSaving] = useState(false);
  const [printers, setPrinters] = useState<Choice[]>([]);
  // The order's own choice is named as the list names it (number, else customer).
  const [order, setOrder] = useState<Choice | null>(null);
  useEffect(() => {
    let live = true;
    loadPrinterChoices(accountId).then((list) => live && setPrinters(list), () => undefined);
    orderChoice(accountId, initial.order_id).then((c) => live && setOrder(c), () => undefined);
    return () => {
      live = false;
    };
  }, [accountId]); // eslint-disable-line react-hooks/exhaustive-deps -- read once as the dialog opens
  const model = row?.model_id ? { id: row.model_id, name: row.model_name ?? row.model_id } : null;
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
  const select = (key: "printer_id", label: string, list: Choice[]) => (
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
        <SearchableSelect className="prod-field" name="order_id" label={t("productionOrders.order")} value={form.order_id} current={order}
          search={(text) => searchOrderChoices(accountId, text)} onChange={(v) => set("order_id", v)} />
        <SearchableSelect className="prod-field" name="model_id" label={t("jobsPage.model")} value={form.model_id} current={model}
          search={(text) => searchModelChoices(accountId, text)} onChange={(v) => set("model_id", v)} />
        {select("printer_id", "jobsPage.printer", printers)}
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
