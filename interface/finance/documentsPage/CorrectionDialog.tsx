// A correction (FK) of one of the account's 50 newest invoices: per-line
// corrected quantities and prices, with the differences they make.
import { useEffect, useMemo, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { formatCurrency, formatNumber } from "../../shell/format";
import { useToast } from "../../shell/notices/ToastProvider";
import { failureText, useSavingAction } from "../../shell/components/useSavingAction";
import type { DocumentRecord } from "../documents";
import { overpaidBy } from "../payments";
import { addedCorrectionLine, correctionDifferences, correctionLines, createCorrection, invoicesForCorrection, type CorrectionLine } from "../registerDocuments";

export interface CorrectionDialogProps {
  open: boolean;
  accountId: string;
  onClose(): void;
  onCreated(): void;
}

export function CorrectionDialog({ open, accountId, onClose, onCreated }: CorrectionDialogProps) {
  const { t, i18n } = useTranslation();
  const toast = useToast();
  const [invoices, setInvoices] = useState<DocumentRecord[] | null>(null);
  const [original, setOriginal] = useState("");
  const [reason, setReason] = useState("");
  const [lines, setLines] = useState<CorrectionLine[]>([]);
  const { saving, save } = useSavingAction();

  useEffect(() => {
    if (!open) return;
    setOriginal("");
    setReason("");
    setLines([]);
    setInvoices(null);
    invoicesForCorrection(accountId).then(setInvoices, (e) => toast.error(failureText(e, t)));
  }, [open, accountId]); // eslint-disable-line react-hooks/exhaustive-deps -- toast and t are stable

  const choose = async (id: string) => {
    setOriginal(id);
    setLines(id ? await correctionLines(accountId, id) : []);
  };
  const set = (i: number, patch: Partial<CorrectionLine>) => setLines((ls) => ls.map((l, j) => (j === i ? { ...l, ...patch } : l)));
  const num = (text: string) => (text.trim() === "" ? Number.NaN : Number(text));
  const diff = useMemo(() => correctionDifferences(lines), [lines]);
  const currency = invoices?.find((d) => d.id === original)?.currency ?? "PLN";
  const money = (v: number) => formatCurrency(v, currency, i18n.language);
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    const invoice = invoices?.find((d) => d.id === original);
    // A correction that takes the invoice below what was paid of it says what is owed back.
    let overpaid: { excess: number; currency: string } | null = null;
    await save(async () => {
      await createCorrection(accountId, original, reason, lines);
      overpaid = await overpaidBy(accountId, original).catch(() => null);
    }, () => {
      if (overpaid) {
        toast.notify(t("docsExt.correctionOverpaid", { number: invoice?.doc_number ?? "", amount: formatCurrency(overpaid.excess, overpaid.currency, i18n.language) }), "warning", 12_000);
      }
      onCreated();
    });
  };
  const addLine = () => setLines((ls) => [...ls, addedCorrectionLine()]);
  return (
    <Modal open={open} size="xl" title={t("docsExt.createCorrection")} onClose={onClose} onSubmit={submit} footer={<ModalSaveFooter onCancel={onClose} saving={saving} />}>
      <p className="muted">{t("docsExt.correctionHint")}</p>
      {invoices && invoices.length === 0 ? <p>{t("docsExt.noInvoicesFound")}</p> : (
        <div className="sales-form">
          <label className="sales-field">{t("docsExt.originalInvoiceId")}
            <select name="original" value={original} onChange={(e) => void choose(e.target.value)}>
              <option value="">{t("docsExt.selectOriginal")}</option>
              {invoices?.map((d) => <option key={d.id} value={d.id}>{d.doc_number} — {d.counterparty_name || "?"}</option>)}
            </select>
          </label>
          <label className="sales-field">{t("docsExt.correctionReason")}<input name="reason" value={reason} onChange={(e) => setReason(e.target.value)} /></label>
          {original && (
            <div className="items-editor">
              <table className="plain-table">
                <thead><tr>
                  <th>{t("docsExt.description")}</th><th className="num">{t("docsExt.originalQty")}</th><th>{t("docsExt.correctedQty")}</th>
                  <th className="num">{t("docsExt.originalPrice")}</th><th>{t("docsExt.correctedPrice")}</th>
                </tr></thead>
                <tbody>
                  {lines.map((l, i) => (
                    <tr key={i}>
                      <td><input aria-label={t("docsExt.description")} name={`description-${i}`} value={l.description} onChange={(e) => set(i, { description: e.target.value })} /></td>
                      <td className="num">{formatNumber(l.originalQty, 2, i18n.language)}</td>
                      <td><input aria-label={t("docsExt.correctedQty")} name={`quantity-${i}`} type="number" value={Number.isNaN(l.quantity) ? "" : l.quantity} onChange={(e) => set(i, { quantity: num(e.target.value) })} /></td>
                      <td className="num">{formatNumber(l.originalPrice, 2, i18n.language)}{l.grossPriced ? ` ${t("docsExt.grossPriceMark")}` : ""}</td>
                      <td><input aria-label={t("docsExt.correctedPrice")} name={`price-${i}`} type="number" step={0.01} value={Number.isNaN(l.unitPrice) ? "" : l.unitPrice} onChange={(e) => set(i, { unitPrice: num(e.target.value) })} /></td>
                    </tr>
                  ))}
                </tbody>
              </table>
              <button type="button" className="btn" onClick={addLine}>{t("docsExt.addCorrectionLine")}</button>
              <div className="sales-box" data-testid="correction-diff">
                <div className="sales-figure"><span>{t("docsExt.netDiff")}</span><strong>{money(diff.net)}</strong></div>
                <div className="sales-figure"><span>{t("docsExt.vatDiff")}</span><strong>{money(diff.vat)}</strong></div>
                <div className="sales-figure"><span>{t("docsExt.grossDiff")}</span><strong>{money(diff.gross)}</strong></div>
              </div>
            </div>
          )}
        </div>
      )}
    </Modal>
  );
}
