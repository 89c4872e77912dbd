// The order form: customer, contact, status, amount and currency, with the VIP discount as it is typed.
import { useEffect, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { CurrencyPicker } from "../../shell/components/CurrencyPicker";
import { SearchableSelect, type Choice } from "../../shell/components/SearchableSelect";
import { useFieldErrors } from "../../shell/components/useFieldErrors";
import { useOpening } from "../../shell/components/useOpening";
import { useToast } from "../../shell/notices/ToastProvider";
import { formatCurrency } from "../../shell/format";
import {
  NEW_ORDER_FORM, ORDER_PRIORITIES, ORDER_STATUSES, getContactRef, orderPriorityKey, saveOrder, searchContactRefs,
  type ContactRef, type OrderForm, type OrderRow, type VipData,
} from "../orders";
import { amountBeforeDiscount, hasVipMarker, vipFigures } from "../orderVip";
import { parseDecimal } from "../../shell/input";
import { errorText } from "../errorText";
import { statusLabel } from "./ordersExport";
import { MAX_NAME_LENGTH, MAX_NOTE_LENGTH } from "../../shell/textBounds";

export interface OrderDialogProps {
  open: boolean;
  accountId: string;
  /** The edited order, with its contact's VIP mark as it was read when the dialog opened. */
  editing: (OrderRow & { contact_vip?: number }) | null;
  vip: VipData;
  canViewScoring: boolean;
  currencies: readonly string[];
  onClose(): void;
  onSaved(): void;
}

function formOf(row: OrderRow): OrderForm {
  return {
    order_number: row.order_number ?? "", customer_name: row.customer_name, customer_contact: row.customer_contact ?? "",
    contact_id: row.contact_id ?? "", status: row.status, priority: row.priority,
    total_amount: String(amountBeforeDiscount(row.total_amount, row.vip_discount_applied)),
    due_date: row.due_date ?? "", notes: row.notes ?? "", currency: row.currency || "PLN",
  };
}

export function OrderDialog({ open, accountId, editing, vip, canViewScoring, currencies, onClose, onSaved }: OrderDialogProps) {
  const { t, i18n } = useTranslation();
  const toast = useToast();
  const [form, setForm] = useState<OrderForm>(NEW_ORDER_FORM);
  const [applyVip, setApplyVip] = useState(true);
  const [saving, setSaving] = useState(false);
  // The edited order's contact, named in the picker before any search holds it.
  const [contact, setContact] = useState<Choice | null>(null);
  // The chosen contact's tier: from the edited order as it opens, then from each contact chosen.
  const [contactVip, setContactVip] = useState(false);
  const fields = useFieldErrors(open);

  useOpening(open, editing, (order) => {
    setContact(null);
    if (order) {
      setForm(formOf(order));
      const markedVip = !!order.contact_id && Number(order.contact_vip) === 1;
      setContactVip(markedVip);
      setApplyVip(order.vip_discount_applied > 0 || hasVipMarker(order.notes) || markedVip);
    } else {
      setForm({ ...NEW_ORDER_FORM, total_amount: "0" });
      setContactVip(false);
      setApplyVip(true);
    }
  });
  useEffect(() => {
    if (!open || !editing?.contact_id) return;
    let live = true;
    void getContactRef(accountId, editing.contact_id).then((c) => live && setContact(c), () => undefined);
    return () => {
      live = false;
    };
  }, [open, editing, accountId]);

  const set = <K extends keyof OrderForm>(key: K, value: OrderForm[K]) => setForm((f) => ({ ...f, [key]: value }));
  const vipApplicable = canViewScoring && !!form.contact_id && contactVip;
  let typed: number;
  try {
    typed = parseDecimal(form.total_amount, "x");
  } catch {
    typed = 0;
  }
  const figures = vipFigures(typed, vip.percent, vipApplicable && applyVip);
  const money = (v: number) => formatCurrency(v, form.currency, i18n.language);

  const chooseContact = (id: string, chosen: Choice | null) => {
    const name = chosen?.name;
    setForm((f) => ({ ...f, contact_id: id, customer_name: name || f.customer_name }));
    setContactVip(!!id && Number((chosen as ContactRef | null)?.vip) === 1);
    // On by default for every chosen contact: the box shows (and the save applies it) only for a VIP.
    setApplyVip(!!id);
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (saving) return;
    setSaving(true);
    fields.clear();
    try {
      await saveOrder(accountId, { editing, form, applyVip, vip, canViewScoring });
      toast.success(t("common.success"));
      onSaved();
    } catch (error) {
      if (!fields.take(error)) toast.error(errorText(error, t));
    } finally {
      setSaving(false);
    }
  };

  const footer = <ModalSaveFooter onCancel={onClose} saving={saving} />;
  return (
    <Modal open={open} title={t(editing ? "orders.edit" : "orders.addNew")} onClose={onClose} onSubmit={submit} footer={footer}>
      <div className="sales-form" id="order-form-fields">
        <label className="sales-field">{t("orders.orderNumber")}
          <input name="order_number" maxLength={MAX_NAME_LENGTH} value={form.order_number} onChange={(e) => set("order_number", e.target.value)} />
        </label>
        <label className="sales-field">{t("orders.customer")}
          <input name="customer_name" required autoFocus maxLength={MAX_NAME_LENGTH} value={form.customer_name} onChange={(e) => set("customer_name", e.target.value)}
            {...fields.input("customer_name")} />
          {fields.message("customer_name")}
        </label>
        <div className="sales-field">
          <SearchableSelect name="contact_id" label={t("contacts.title")} value={form.contact_id} current={contact} emptyLabel={`— ${t("common.new")} —`}
            search={(text) => searchContactRefs(accountId, text, canViewScoring)} onChange={chooseContact} />
          {vipApplicable && <span className="pill pill-vip" data-testid="vip-pill">{`VIP -${vip.percent}%`}</span>}
        </div>
        <label className="sales-field">{t("orders.contact")}
          <input name="customer_contact" maxLength={MAX_NOTE_LENGTH} value={form.customer_contact} onChange={(e) => set("customer_contact", e.target.value)} />
        </label>
        <label className="sales-field">{t("orders.dueDate")}
          <input type="date" name="due_date" value={form.due_date} onChange={(e) => set("due_date", e.target.value)} {...fields.input("due_date")} />
          {fields.message("due_date")}
        </label>
        <label className="sales-field">{t("orders.status")}
          <select name="status" value={form.status} onChange={(e) => set("status", e.target.value)}>
            {!(ORDER_STATUSES as readonly string[]).includes(form.status) && <option value={form.status}>{statusLabel(form.status, t)}</option>}
            {ORDER_STATUSES.map((s) => <option key={s} value={s}>{statusLabel(s, t)}</option>)}
          </select>
        </label>
        <label className="sales-field">{t("orders.priority")}
          <select name="priority" value={form.priority} onChange={(e) => set("priority", e.target.value)}>
            {ORDER_PRIORITIES.map((p) => <option key={p} value={p}>{t(orderPriorityKey(p))}</option>)}
          </select>
        </label>
        <label className="sales-field">{t("orders.totalAmount")}
          <input type="number" step="0.01" name="total_amount" value={String(form.total_amount)} onChange={(e) => set("total_amount", e.target.value)}
            {...fields.input("total_amount")} />
          {fields.message("total_amount")}
        </label>
        <div className="sales-field">
          <CurrencyPicker value={form.currency} onChange={(c) => set("currency", c)} currencies={currencies} showRate label={t("currencies.label")} />
        </div>
        {vipApplicable && (
          <div className="sales-box">
            <label className="sales-check">
              <input type="checkbox" data-testid="vip-discount-toggle" checked={applyVip} onChange={(e) => setApplyVip(e.target.checked)} />
              {t("orders.applyVipDiscount")}
            </label>
            {applyVip && vip.percent > 0 && (
              <>
                <div className="sales-figure"><span>{t("orders.subtotal")}</span><span>{money(typed)}</span></div>
                <div className="sales-figure"><span>{t("orders.vipDiscountLine", { pct: vip.percent })}</span><span>{money(-figures.discount)}</span></div>
                <div className="sales-figure"><strong>{t("orders.finalAmount")}</strong><strong data-testid="vip-final">{money(figures.final)}</strong></div>
              </>
            )}
          </div>
        )}
        <label className="sales-field wide">{t("common.notes")}
          <textarea name="notes" maxLength={MAX_NOTE_LENGTH} value={form.notes} onChange={(e) => set("notes", e.target.value)} />
        </label>
      </div>
    </Modal>
  );
}
