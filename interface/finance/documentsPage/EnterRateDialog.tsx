// The dialog in which the user enters the exchange rate of a document issued
// without one, as read from the central bank's table of its rate day.
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { useFieldErrors } from "../../shell/components/useFieldErrors";
import { useSavingAction } from "../../shell/components/useSavingAction";
import { formatDate } from "../../shell/format";
import { type RatelessDocument } from "../documentRates";
import { enterDocumentRate, enteredRateSpan } from "../enteredDocumentRate";

export interface EnterRateDialogProps {
  doc: RatelessDocument | null;
  accountId: string;
  onClose(): void;
  onSaved(): void;
}

export function EnterRateDialog({ doc, accountId, onClose, onSaved }: EnterRateDialogProps) {
  if (!doc) return null;
  // Keyed by the document, so that each opening starts from that document's rate day.
  return <RateForm key={doc.id} doc={doc} accountId={accountId} onClose={onClose} onSaved={onSaved} />;
}

function RateForm({ doc, accountId, onClose, onSaved }: EnterRateDialogProps & { doc: RatelessDocument }) {
  const { t, i18n } = useTranslation();
  const span = enteredRateSpan(doc);
  const [rate, setRate] = useState("");
  const [rateDate, setRateDate] = useState(span.to);
  const fields = useFieldErrors(doc.id);
  const { saving, save } = useSavingAction(fields);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    // A decimal comma is how a rate is written in Polish; an empty field is no number.
    const value = rate.trim() === "" ? Number.NaN : Number(rate.replace(",", "."));
    await save(() => enterDocumentRate(accountId, doc.id, value, rateDate), onSaved);
  };
  return (
    <Modal open size="sm" title={t("docRate.dialogTitle", { number: doc.doc_number })} onClose={onClose} onSubmit={submit}
      footer={<ModalSaveFooter onCancel={onClose} saving={saving} saveLabel={t("common.save")} />}>
      <div className="sales-form">
        <p className="muted wide">{t("docRate.rateDayHint", { date: formatDate(span.to, i18n.language), issue: formatDate(doc.issue_date, i18n.language) })}</p>
        <label className="sales-field">{t("docRate.rate", { currency: doc.currency })}
          <input name="rate" inputMode="decimal" autoFocus value={rate} onChange={(e) => setRate(e.target.value)} {...fields.input("rate")} />
          {fields.message("rate")}
        </label>
        <label className="sales-field">{t("docRate.rateDate")}
          <input name="rateDate" type="date" min={span.from} max={span.to} value={rateDate} onChange={(e) => setRateDate(e.target.value)} {...fields.input("rateDate")} />
          {fields.message("rateDate")}
        </label>
      </div>
    </Modal>
  );
}
