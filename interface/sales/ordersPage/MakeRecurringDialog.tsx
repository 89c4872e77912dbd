// Turns an order into a recurring template: rhythm, start, notice, and the items it repeats (in PLN).
import { useEffect, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { SearchableSelect, type Choice } from "../../shell/components/SearchableSelect";
import { useToast } from "../../shell/notices/ToastProvider";
import { roundMoney } from "../../shell/money";
import { todayIso } from "../../finance/currencies";
import { listOrderLines, type OrderRow } from "../orders";
import { searchModelChoices } from "../../production/modelChoices";
import { createRecurringOrder } from "../recurringOrders";
import { frequencyKey, type RecurringItem } from "../recurringSchedule";
import { SalesInputError } from "../salesInput";
import { parseDecimal } from "../../shell/input";
import { errorText } from "../errorText";

const FREQUENCIES = ["weekly", "biweekly", "monthly", "quarterly"] as const;

interface ItemDraft {
  model_id: string;
  /** The line's model as the picker names it before any search holds it. */
  model?: Choice | null;
  quantity: string;
  unit_price: string;
}

/** The order's amount in PLN: a foreign-currency order counts at the rate it was saved with. */
type RecurringSource = Pick<OrderRow, "id" | "contact_id" | "currency" | "fx_rate" | "total_amount">;

function amountInPln(order: RecurringSource): number {
  if (order.currency && order.currency !== "PLN" && order.fx_rate) return roundMoney(order.total_amount * order.fx_rate);
  return order.total_amount;
}

function toItems(drafts: ItemDraft[]): RecurringItem[] {
  return drafts.map((d) => {
    const quantity = parseDecimal(d.quantity, "orders.errors.itemQuantityInvalid");
    if (!Number.isInteger(quantity) || quantity <= 0) throw new SalesInputError("orders.errors.itemQuantityInvalid");
    return { model_id: d.model_id || null, quantity, unit_price: parseDecimal(d.unit_price, "orders.errors.itemPriceInvalid") };
  });
}

export interface MakeRecurringDialogProps {
  accountId: string;
  order: RecurringSource | null;
  onClose(): void;
  onSaved(): void;
}

export function MakeRecurringDialog({ accountId, order, onClose, onSaved }: MakeRecurringDialogProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [frequency, setFrequency] = useState("monthly");
  const [startDate, setStartDate] = useState(todayIso());
  const [notify, setNotify] = useState("3");
  const [autoInvoice, setAutoInvoice] = useState(false);
  const [items, setItems] = useState<ItemDraft[]>([]);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    if (!order) return;
    setFrequency("monthly");
    setStartDate(todayIso());
    setNotify("3");
    setAutoInvoice(false);
    let live = true;
    const fallback = [{ model_id: "", quantity: "1", unit_price: String(amountInPln(order)) }];
    setItems(fallback);
    listOrderLines(accountId, order.id).then(
      (lines) => {
        if (!live || lines.length === 0) return;
        const rate = order.currency && order.currency !== "PLN" && order.fx_rate ? order.fx_rate : 1;
        setItems(lines.map((l) => ({
          model_id: l.model_id ?? "", model: l.model_id && l.model_name != null ? { id: l.model_id, name: l.model_name } : null,
          quantity: String(l.quantity), unit_price: String(roundMoney(l.unit_price * rate)),
        })));
      },
      () => undefined, // the single line at the order's amount stays
    );
    return () => {
      live = false;
    };
  }, [order, accountId]);

  const setItem = (i: number, patch: Partial<ItemDraft>) => setItems((list) => list.map((d, j) => (j === i ? { ...d, ...patch } : d)));

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!order || saving) return;
    setSaving(true);
    try {
      await createRecurringOrder(accountId, {
        contactId: order.contact_id, items: toItems(items), frequency, startDate, autoInvoice,
        notifyDaysBefore: parseDecimal(notify, "orders.errors.notifyInvalid"),
      });
      toast.success(t("common.success"));
      onSaved();
    } catch (error) {
      toast.error(errorText(error, t));
    } finally {
      setSaving(false);
    }
  };

  const footer = <ModalSaveFooter onCancel={onClose} saving={saving} />;
  return (
    <Modal open={!!order} title={t("orders.makeRecurring")} onClose={onClose} onSubmit={submit} footer={footer} size="lg">
      <div className="sales-form">
        <label className="sales-field">{t("orders.frequency")}
          <select name="frequency" value={frequency} onChange={(e) => setFrequency(e.target.value)}>
            {FREQUENCIES.map((f) => <option key={f} value={f}>{t(frequencyKey(f))}</option>)}
          </select>
        </label>
        <label className="sales-field">{t("orders.startDate")}
          <input type="date" name="start_date" required value={startDate} onChange={(e) => setStartDate(e.target.value)} />
        </label>
        <label className="sales-field">{t("orders.notifyDaysBefore")}
          <input type="number" name="notify_days_before" min={0} max={30} step={1} value={notify} onChange={(e) => setNotify(e.target.value)} />
        </label>
        <label className="sales-check">
          <input type="checkbox" name="auto_invoice" checked={autoInvoice} onChange={(e) => setAutoInvoice(e.target.checked)} />
          {t("orders.autoInvoice")}
        </label>
        <div className="items-editor">
          <div className="sales-section-title">{t("orders.items")}</div>
          {items.map((item, i) => (
            <div className="items-row" key={i} data-testid="recurring-item">
              <SearchableSelect className="sales-field" name={`item_model_${i}`} label={t("orders.itemModel")} value={item.model_id} current={item.model}
                emptyLabel={t("orders.noModel")} search={(text) => searchModelChoices(accountId, text)} onChange={(id, model) => setItem(i, { model_id: id, model })} />
              <label className="sales-field">{t("orders.itemQuantity")}
                <input type="number" min={1} step={1} required value={item.quantity} onChange={(e) => setItem(i, { quantity: e.target.value })} />
              </label>
              <label className="sales-field">{t("orders.itemPrice")}
                <input type="number" min={0} step={0.01} required value={item.unit_price} onChange={(e) => setItem(i, { unit_price: e.target.value })} />
              </label>
              <button type="button" className="icon-btn danger" onClick={() => setItems((list) => list.filter((_, j) => j !== i))}>
                {t("orders.removeItem")}
              </button>
            </div>
          ))}
          <button type="button" className="btn" onClick={() => setItems((list) => [...list, { model_id: "", quantity: "1", unit_price: "0" }])}>
            {t("orders.addItem")}
          </button>
        </div>
      </div>
    </Modal>
  );
}
