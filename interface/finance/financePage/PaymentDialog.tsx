// Registering a payment against one of the account's open invoices or pro formas: what remains
// open of the chosen one (its corrections included), and a warning of an overpayment.
import { useEffect, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { SearchableSelect, type Choice } from "../../shell/components/SearchableSelect";
import { useFieldErrors } from "../../shell/components/useFieldErrors";
import { formatCurrency } from "../../shell/format";
import { useSavingAction } from "../../shell/components/useSavingAction";
import { todayIso } from "../financeDates";
import {
  PaidMeanwhileError, getInvoicePaymentPosition, overpaymentOf, paymentMethodLabelKey, paymentMethods, registerPayment, searchPayableInvoices,
  type PaymentPosition,
} from "../payments";

export function PaymentDialog({ open, accountId, onClose, onSaved }: {
  open: boolean; accountId: string; onClose(): void; onSaved(): void;
}) {
  const { t, i18n } = useTranslation();
  // The chosen invoice's id: what the payment stores; the user finds it by its number.
  const [invoice, setInvoice] = useState("");
  const [chosen, setChosen] = useState<Choice | null>(null);
  const [amount, setAmount] = useState("");
  const [method, setMethod] = useState("bank_transfer");
  const [date, setDate] = useState(todayIso());
  const [position, setPosition] = useState<PaymentPosition | null>(null);
  const fields = useFieldErrors(open);
  const { saving, save } = useSavingAction(fields);

  useEffect(() => {
    if (!invoice) return setPosition(null);
    let live = true;
    getInvoicePaymentPosition(accountId, invoice).then(
      (p) => live && setPosition(p),
      () => live && setPosition(null),
    );
    return () => {
      live = false;
    };
  }, [accountId, invoice]);
  // Until the chosen invoice's position arrives, an earlier one's is not shown.
  const shown = position?.invoiceId === invoice ? position : null;
  const typed = Number(amount);
  const excess = shown && typed > 0 ? overpaymentOf(shown, typed) : null;
  const money = (value: number) => formatCurrency(value, shown?.currency ?? "PLN", i18n.language);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!invoice || amount.trim() === "") return;
    // The payment names the paid total this dialog shows: one registered meanwhile refuses it,
    // and the dialog then shows what is open now.
    const work = async () => {
      try {
        await registerPayment(accountId, invoice, Number(amount), method, date, shown ? { paidRead: shown.totalPaid } : {});
      } catch (error) {
        if (error instanceof PaidMeanwhileError) setPosition(error.position);
        throw error;
      }
    };
    await save(work, () => {
      setInvoice("");
      setChosen(null);
      setAmount("");
      setPosition(null);
      onSaved();
    });
  };
  return (
    <Modal open={open} size="md" title={t("financePage.registerPayment")} onClose={onClose} onSubmit={submit} footer={<ModalSaveFooter onCancel={onClose} saving={saving} />}>
      <div className="sales-form">
        <SearchableSelect className="sales-field wide" name="invoiceId" label={t("financePage.invoiceId")} value={invoice} current={chosen}
          emptyLabel={t("financePage.selectInvoice")} search={(text) => searchPayableInvoices(accountId, text)}
          onChange={(id, choice) => {
            setInvoice(id);
            setChosen(choice);
          }} />
        <label className="sales-field">{t("financePage.amount")}
          <input name="amount" type="number" step={0.01} value={amount} onChange={(e) => setAmount(e.target.value)} {...fields.input("amount")} />
          {fields.message("amount")}
        </label>
        <label className="sales-field">{t("financePage.method")}
          <select name="method" value={method} onChange={(e) => setMethod(e.target.value)}>
            {paymentMethods.map((m) => <option key={m} value={m}>{t(paymentMethodLabelKey(m) as string)}</option>)}
          </select>
        </label>
        <label className="sales-field">{t("financePage.paymentDate")}
          <input name="paymentDate" type="date" value={date} onChange={(e) => setDate(e.target.value)} />
        </label>
        {shown && <p className="sales-field wide" data-testid="payment-open">{t("financePage.remaining")}: {money(shown.remaining)}</p>}
        {excess !== null && <p className="form-error" role="alert">{t("financePage.overpaymentWarning")}: {money(excess)}</p>}
      </div>
    </Modal>
  );
}
