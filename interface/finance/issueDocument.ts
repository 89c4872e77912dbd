// The document form's rules: its empty state, totals, the split-payment
// verdict it shows, and issuing the document through the documents module.
import { requireModuleLevel } from "../shell/permissions";
import { computeDocumentLines, type DocumentItemInput } from "./documentTotals";
import { convertDocument, createDocument, type DocumentRecord } from "./documents";
import { gtuColumn, suggestGtuCodes } from "./gtu";
import { detectSplitPayment, type SplitPaymentVerdict } from "./splitPayment";
import { taxNumberValid } from "./nip";
import { FieldError } from "../shell/components/fieldError";

export const formTypes = ["FV", "PRO", "PZ", "WZ", "FK"] as const;
export type FormType = (typeof formTypes)[number];
export const taxedTypes: readonly string[] = ["FV", "FK"];

export interface FormLine { description: string; quantity: number; unit: string; unit_net_price: number; vat_rate: number }
export interface Counterparty { name: string; nip: string; address: string; city: string; postal: string }

export interface DocumentForm {
  type: FormType;
  counterparty: Counterparty;
  lines: FormLine[];
  paymentMethod: string;
  currency: string;
  dueDate: string;
  notes: string;
  baseProformaId: string | null;
  gtuCodes: string[];
  mpp: boolean;
  manualMpp: boolean;
}

export const newFormLine = (): FormLine => ({ description: "", quantity: 1, unit: "szt.", unit_net_price: 0, vat_rate: 23 });

export function emptyForm(type: FormType): DocumentForm {
  return {
    type, counterparty: { name: "", nip: "", address: "", city: "", postal: "" }, lines: [newFormLine()], paymentMethod: "transfer",
    currency: "PLN", dueDate: "", notes: "", baseProformaId: null, gtuCodes: [], mpp: false, manualMpp: false,
  };
}

const described = (lines: readonly FormLine[]) => lines.filter((l) => l.description.trim() !== "");
const finite = (n: number) => (Number.isFinite(n) ? n : 0);

/**
 * The footer's totals, computed as the stored document will be (VAT rounded
 * per line); lines that cannot be valid yet count as nothing.
 */
export function formTotals(lines: readonly FormLine[]) {
  const items = lines.map((l) => ({ description: l.description || "-", quantity: Math.max(0, finite(l.quantity)), unit_net_price: Math.max(0, finite(l.unit_net_price)), vat_rate: l.vat_rate }));
  const { lines: computed, totals } = computeDocumentLines(items);
  return { lineGross: computed.map((l) => l.gross_amount), ...totals };
}

/** The verdict the form shows; a foreign gross is converted at the picker's rate when there is one. */
export function formVerdict(form: DocumentForm, fxRate: number | null): SplitPaymentVerdict {
  const items = described(form.lines).map((l) => ({ name: l.description, net_amount: finite(l.quantity) * finite(l.unit_net_price) }));
  return detectSplitPayment({
    gross_amount: formTotals(form.lines).total_gross, currency: form.currency, fx_rate: fxRate, items,
    manual_override: form.manualMpp ? form.mpp : undefined,
  });
}

export const formSuggestions = (form: DocumentForm) => suggestGtuCodes(described(form.lines));

// An invoice and a pro forma name who they are for; notes of goods moved need not.
const namedTypes: readonly string[] = ["FV", "PRO", "FK"];

/**
 * The form's checks, each naming the field it concerns (the fields are named as
 * the form draws them): a described line with a quantity above 0 and a price
 * from 0, a counterparty for invoices, a tax number that is one.
 */
export function checkDocumentForm(form: DocumentForm): void {
  if (described(form.lines).length === 0) throw new FieldError("description-0", "documents.errors.noItems");
  form.lines.forEach((line, i) => {
    if (line.description.trim() === "") return;
    if (!Number.isFinite(line.quantity) || line.quantity <= 0) throw new FieldError(`quantity-${i}`, "quote.errors.invalidQuantity");
    if (!Number.isFinite(line.unit_net_price) || line.unit_net_price < 0) throw new FieldError(`price-${i}`, "documents.errors.invalidPrice");
  });
  // A pro forma's counterparty is taken over as it stands.
  if (form.type === "FV" && form.baseProformaId) return;
  if (namedTypes.includes(form.type) && form.counterparty.name.trim() === "") {
    throw new FieldError("counterparty-name", "documents.errors.counterpartyRequired");
  }
  if (!taxNumberValid(form.counterparty.nip)) throw new FieldError("counterparty-nip", "documents.errors.nipInvalid");
}

/** Issues the form's document; refusals throw with a text key as the message. */
export async function issueDocument(accountId: string, form: DocumentForm, options: { now?: Date } = {}): Promise<DocumentRecord> {
  checkDocumentForm(form);
  const lines = described(form.lines);
  await requireModuleLevel(accountId, "documents", "edit");
  const taxed = taxedTypes.includes(form.type);
  const tax = taxed ? { gtu_codes: gtuColumn(form.gtuCodes), mpp_required: form.mpp } : undefined;
  if (form.type === "FV" && form.baseProformaId) {
    return convertDocument(accountId, form.baseProformaId, "FV", { now: options.now, tax });
  }
  const c = form.counterparty;
  const items: DocumentItemInput[] = lines.map((l) => ({ description: l.description, quantity: l.quantity, unit: l.unit, unit_net_price: l.unit_net_price, vat_rate: l.vat_rate }));
  return createDocument(accountId, form.type, {
    counterparty_name: c.name, counterparty_nip: c.nip, counterparty_address: c.address, counterparty_city: c.city, counterparty_postal: c.postal,
    payment_method: form.paymentMethod, currency: form.currency, due_date: form.dueDate || null, notes: form.notes || null,
  }, items, { now: options.now, tax });
}
