// The dialog that issues an invoice, pro forma or warehouse note, or an
// invoice from a pro forma, with the GTU and split-payment block of invoices.
import { useEffect, useMemo, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { CurrencyPicker } from "../../shell/components/CurrencyPicker";
import { formatCurrency, formatDate, formatNumber } from "../../shell/format";
import { useConfirm } from "../../shell/notices/ConfirmProvider";
import { proformaLines, proformaParty } from "../documentLists";
import { useSavingAction } from "../../shell/components/useSavingAction";
import { useFieldErrors } from "../../shell/components/useFieldErrors";
import type { DocumentRecord } from "../documents";
import { emptyForm, formSuggestions, formTotals, formVerdict, issueDocument, taxedTypes, type DocumentForm as Form, type FormType } from "../issueDocument";
import { todayIso } from "../financeDates";
import { DocumentLinesEditor } from "./DocumentLinesEditor";
import { useDocumentRate } from "./useDocumentRate";
import { GtuPicker } from "./GtuPicker";

// A dialog is titled by the one document it makes ("New invoice"), not by the heading of a list of them.
const TITLES: Record<string, string> = { FV: "documents.newInvoice", PZ: "documents.newPz", PRO: "documents.proforma.newTitle", WZ: "documents.newWz" };
const CONFIDENCE = { high: "jpk.mppConfidenceHigh", medium: "jpk.mppConfidenceMedium", low: "jpk.mppConfidenceLow" } as const;

export interface DocumentFormProps {
  type: FormType | null;
  /** The pro forma an invoice is made from, chosen before the form opened (its row's button). */
  baseProformaId?: string | null;
  accountId: string;
  proformas: DocumentRecord[];
  currencies: readonly string[];
  onClose(): void;
  onIssued(): void;
}

export function DocumentForm({ type, baseProformaId = null, accountId, proformas, currencies, onClose, onIssued }: DocumentFormProps) {
  const { t, i18n } = useTranslation();
  const { confirm } = useConfirm();
  const [form, setForm] = useState<Form>(() => emptyForm(type ?? "FV"));
  const fields = useFieldErrors(type);
  const { saving, save } = useSavingAction(fields);
  // The rate shown is the one the document will store: that of the last business day before its issue date (today).
  const fx = useDocumentRate(accountId, form.currency, todayIso());

  useEffect(() => {
    if (!type) return;
    setForm(emptyForm(type));
    if (type === "FV" && baseProformaId) void chooseProforma(baseProformaId);
    // eslint-disable-next-line react-hooks/exhaustive-deps -- a form opens on its pro forma once, when it opens
  }, [type, baseProformaId]);

  const totals = useMemo(() => formTotals(form.lines), [form.lines]);
  const taxed = taxedTypes.includes(form.type);
  const verdict = useMemo(() => formVerdict(form, fx.rate?.rate_mid ?? null), [form, fx.rate]);
  const suggested = useMemo(() => formSuggestions(form), [form]);
  const mpp = form.manualMpp ? form.mpp : verdict.mpp_required;
  const set = (patch: Partial<Form>) => setForm((f) => ({ ...f, ...patch }));
  const setParty = (key: keyof Form["counterparty"], value: string) => setForm((f) => ({ ...f, counterparty: { ...f.counterparty, [key]: value } }));
  const openProformas = proformas.filter((p) => p.status !== "cancelled");

  const chooseProforma = async (id: string) => {
    if (!id) return set({ baseProformaId: null });
    const pro = openProformas.find((p) => p.id === id);
    if (!pro) return;
    if (pro.status === "invoiced" && !(await confirm({ message: t("documents.proforma.alreadyInvoiced"), confirmText: t("common.confirm") }))) {
      return set({ baseProformaId: null });
    }
    const [party, lines] = await Promise.all([proformaParty(accountId, id), proformaLines(accountId, id)]);
    setForm((f) => ({
      ...f, baseProformaId: id,
      counterparty: {
        name: party?.name ?? "", nip: party?.nip ?? "", address: party?.address ?? "", city: party?.city ?? "", postal: party?.postal ?? "",
      },
      lines: lines.length > 0 ? lines : f.lines,
    }));
  };

  const submit = async (event: FormEvent) => {
    event.preventDefault();
    await save(() => issueDocument(accountId, { ...form, mpp }), onIssued);
  };

  if (!type) return null;
  const money = (v: number) => formatCurrency(v, form.currency, i18n.language);
  const field = (key: keyof Form["counterparty"], label: string, extra: { autoFocus?: boolean; placeholder?: string } = {}) => (
    <label className="sales-field">{label}
      <input name={`counterparty-${key}`} value={form.counterparty[key]} onChange={(e) => setParty(key, e.target.value)} {...extra}
        {...fields.input(`counterparty-${key}`)} />
      {fields.message(`counterparty-${key}`)}
    </label>
  );
  const footer = (
    <div className="doc-form-footer">
      <span className="doc-form-totals">
        <strong>{money(totals.total_net)}</strong> + VAT: {money(totals.total_vat)} = <strong>{money(totals.total_gross)}</strong>
      </span>
      <ModalSaveFooter onCancel={onClose} saving={saving} saveLabel={t("documents.issue")} />
    </div>
  );
  return (
    <Modal open size="xl" title={t(TITLES[type] ?? "documents.newWz")} onClose={onClose} onSubmit={submit} footer={footer}>
      <div className="sales-form">
        {type === "FV" && openProformas.length > 0 && (
          <label className="sales-field wide">{t("documents.proforma.basedOnProforma")}
            <select name="baseProforma" value={form.baseProformaId ?? ""} onChange={(e) => void chooseProforma(e.target.value)}>
              <option value="">—</option>
              {openProformas.map((p) => <option key={p.id} value={p.id}>{p.doc_number} — {p.counterparty_name || "?"}</option>)}
            </select>
          </label>
        )}
        {field("name", t("documents.counterpartyName"), { autoFocus: true })}
        {field("nip", "NIP")}
        {field("address", t("documents.address"))}
        {field("city", t("documents.city"), { placeholder: t("documents.cityPlaceholder") })}
        <label className="sales-field">{t("documents.paymentMethod")}
          <select name="paymentMethod" value={form.paymentMethod} onChange={(e) => set({ paymentMethod: e.target.value })}>
            {(["transfer", "cash", "card"] as const).map((m) => <option key={m} value={m}>{t(`documents.${m}`)}</option>)}
          </select>
        </label>
        <div className="sales-field">
          <CurrencyPicker value={form.currency} onChange={(currency) => set({ currency })} currencies={currencies} showRate={false} label={t("currencies.label")} />
          {form.currency !== "PLN" && (
            <span className="currency-rate" aria-live="polite" data-testid="document-rate">
              {fx.loading ? "…" : fx.rate?.rate_mid != null
                ? t("docRate.formRate", { currency: form.currency, rate: formatNumber(fx.rate.rate_mid, 4, i18n.language), date: formatDate(fx.rate.rate_date, i18n.language) })
                : t("docRate.formNoRate")}
            </span>
          )}
          {form.currency !== "PLN" && <span className="muted">{t("fx.vat_rate_explanation")}</span>}
        </div>
        <label className="sales-field">{t("documents.dueDate")}
          <input name="dueDate" type="date" value={form.dueDate} onChange={(e) => set({ dueDate: e.target.value })} />
        </label>
        <DocumentLinesEditor lines={form.lines} lineGross={totals.lineGross} currency={form.currency} onChange={(lines) => set({ lines })} fields={fields} />
        <label className="sales-field wide">{t("common.notes")}
          <textarea name="notes" value={form.notes} onChange={(e) => set({ notes: e.target.value })} />
        </label>
        {taxed && (
          <div className="sales-box">
            <GtuPicker selected={form.gtuCodes} suggested={suggested} onChange={(gtuCodes) => set({ gtuCodes })} />
            <label className="sales-check">
              <input type="checkbox" name="mpp" checked={mpp} onChange={(e) => set({ manualMpp: true, mpp: e.target.checked })} /> {t("jpk.mppRequired")}
              <span className={`pill ${verdict.mpp_required ? "pill-inprogress" : "pill-finished"}`} title={verdict.reason} data-testid="mpp-verdict">
                {t(verdict.mpp_required ? "jpk.mppAutoDetected" : "jpk.mppNotRequired")} · {t(CONFIDENCE[verdict.confidence])}
              </span>
            </label>
            {verdict.matched_items && verdict.matched_items.length > 0 && (
              <span className="muted">
                {t("jpk.mppAnnex15Categories")}: {verdict.matched_items.map((m) => `"${m.name}" (${m.match_value})`).join(", ")}
              </span>
            )}
          </div>
        )}
      </div>
    </Modal>
  );
}
