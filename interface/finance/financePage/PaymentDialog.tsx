// Registering a payment against one of the account's invoices or pro formas, warning of an overpayment.
import { useEffect, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { formatCurrency } from "../../shell/format";
import { useSavingAction } from "../../shell/components/useSavingAction";
import { roundMoney } from "../../shell/money";
import { todayIso } from "../financeDates";
import { getInvoicePaymentPosition, paymentMethods, registerPayment } from "../payments";


const METHOD_LABELS: Record<string, string> = { bank_transfer: "financePage.methodTransfer", cash: "financePage.methodCash", online: "financePage.methodCard" };

export function PaymentDialog({ open, accountId, invoices, onClose, onSaved }: {
  open: boolean; accountId: string; invoices: { id: string; label: string }[]; onClose(): void; onSaved(): void;
}) {
  const { t, i18n } = useTranslation();
  const [invoice, setInvoice] = useState("");
  const [amount, setAmount] = useState("");
  const [method, setMethod] = useState("bank_transfer");
  const [date, setDate] = useState(todayIso());
  const [excess, setExcess] = useState<{ amount: number; currency: string } | null>(null);
  const { saving, save } = useSavingAction();

  useEffect(() => {
    const value = Number(amount);
    if (!invoice || !(value > 0)) return setExcess(null);
    let live = true;
    getInvoicePaymentPosition(accountId, invoice.trim()).then(
      (p) => live && setExcess(p.totalPaid + value > p.grossAmount ? { amount: roundMoney(p.totalPaid + value - p.grossAmount), currency: p.currency } : null),
      () => live && setExcess(null),
    );
    return () => {
      live = false;
    };
  }, [accountId, invoice, amount]);

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!invoice.trim() || amount.trim() === "") return;
    await save(() => registerPayment(accountId, invoice.trim(), Number(amount), method, date), () => {
      setInvoice("");
      setAmount("");
      setExcess(null);
      onSaved();
    });
  };
  return (
    <Modal open={open} size="md" title={t("financePage.registerPayment")} onClose={onClose} onSubmit={submit} footer={<ModalSaveFooter onCancel={onClose} saving={saving} />}>
      <div className="sales-form">
        <label className="sales-field wide">{t("financePage.invoiceId")}
          <input name="invoiceId" list="finance-invoices" value={invoice} placeholder={t("financePage.selectInvoice")} onChange={(e) => setInvoice(e.target.value)} />
          <datalist id="finance-invoices">{invoices.map((i) => <option key={i.id} value={i.id}>{i.label}</option>)}</datalist>
        </label>
        <label className="sales-field">{t("financePage.amount")}
          <input name="amount" type="number" step={0.01} value={amount} onChange={(e) => setAmount(e.target.value)} />
        </label>
        <label className="sales-field">{t("financePage.method")}
          <select name="method" value={method} onChange={(e) => setMethod(e.target.value)}>
            {paymentMethods.map((m) => <option key={m} value={m}>{t(METHOD_LABELS[m])}</option>)}
          </select>
        </label>
        <label className="sales-field">{t("financePage.paymentDate")}
          <input name="paymentDate" type="date" value={date} onChange={(e) => setDate(e.target.value)} />
        </label>
        {excess !== null && <p className="form-error" role="alert">{t("financePage.overpaymentWarning")}: {formatCurrency(excess.amount, excess.currency, i18n.language)}</p>}
      </div>
    </Modal>
  );
}


