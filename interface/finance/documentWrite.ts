// The shared steps of every document creation: reading the header, the
// issue date, currency and rate snapshot, the ownership of referenced rows,
// and the statements that store a numbered document with its lines.
import { v4 as uuidv4 } from "uuid";
import { query, type Row, type SqlValue, type TransactionStatement } from "../shell/data/db";
import { parseIsoDate } from "./businessDays";
import { isSupportedCurrency, todayIso } from "./currencies";
import { resolveDocumentFx, type DocumentFx } from "./documentFx";
import { numberedDocumentInsert, sequenceStepStatement, type SequenceKey } from "./documentNumbering";
import type { ComputedLine, DocumentTotals } from "./documentTotals";

export interface DocumentHeaderInput {
  counterparty_name?: string | null;
  counterparty_nip?: string | null;
  counterparty_address?: string | null;
  counterparty_city?: string | null;
  counterparty_postal?: string | null;
  issue_date?: string | null;
  sale_date?: string | null;
  due_date?: string | null;
  payment_method?: string | null;
  currency?: string | null;
  fx_rate?: number | null;
  fx_rate_date?: string | null;
  fx_table?: string | null;
  sale_id?: string | null;
  order_id?: string | null;
  notes?: string | null;
}

/** A documents row as stored. */
export interface DocumentRecord extends Row {
  id: string;
  user_id: string;
  doc_type: string;
  doc_number: string;
  status: string;
  issue_date: string;
  sale_date: string | null;
  due_date: string | null;
  payment_method: string;
  counterparty_name: string | null;
  counterparty_nip: string | null;
  counterparty_address: string | null;
  counterparty_city: string | null;
  counterparty_postal: string | null;
  total_net: number;
  total_vat: number;
  total_gross: number;
  sale_id: string | null;
  order_id: string | null;
  notes: string | null;
  created_at: string;
  updated_at: string;
  source_proforma_id: string | null;
  source_quote_id: string | null;
  failed_invoice_attempts: number;
  currency: string;
  fx_rate: number | null;
  fx_rate_date: string | null;
  fx_table: string | null;
  gtu_codes: string | null;
  mpp_required: number;
  original_invoice_id?: string | null;
  correction_reason?: string | null;
  ksef_number?: string | null;
  ksef_status?: string;
}

export interface CreateOptions {
  /** The moment of creation (numbering year, default issue date, timestamps). */
  now?: Date;
  /** "draft" starts a document before the warehouse chain instead of as issued. */
  status?: "issued" | "draft";
  /** A correction (FK): the account's invoice it corrects, and why. */
  correction?: { originalInvoiceId: string; reason: string };
  /** The tax markings of an invoice or correction: GTU codes joined by "," and the split-payment flag. */
  tax?: { gtu_codes: string; mpp_required: boolean };
}

/** The tax markings as the documents row stores them. */
export function taxColumns(tax: CreateOptions["tax"]): Record<string, SqlValue> {
  return tax ? { gtu_codes: tax.gtu_codes, mpp_required: tax.mpp_required ? 1 : 0 } : {};
}

export const COUNTERPARTY_FIELDS = [
  "counterparty_name", "counterparty_nip", "counterparty_address", "counterparty_city", "counterparty_postal",
] as const;

/** A text field, with an empty or blank text counting as absent. */
export function given(value: unknown): string | null {
  return typeof value === "string" && value.trim() !== "" ? value : null;
}

/** A calendar date given by a caller, refused unless it is one. */
export function givenDate(value: unknown): string | null {
  const text = given(value);
  if (text === null) return null;
  try {
    parseIsoDate(text);
  } catch {
    throw new Error("documents.errors.invalidDate");
  }
  return text.slice(0, 10);
}

export interface IssueFacts {
  issueDate: string;
  currency: string;
  fx: DocumentFx;
}

/** Issue date (the local calendar date by default), currency and its rate snapshot. */
export async function resolveIssue(accountId: string, header: DocumentHeaderInput, now: Date): Promise<IssueFacts> {
  const issueDate = givenDate(header.issue_date) ?? todayIso(now);
  const currency = given(header.currency) ?? "PLN";
  if (!isSupportedCurrency(currency)) throw new Error("documents.errors.invalidCurrency");
  const fx = await resolveDocumentFx(accountId, currency, issueDate, header);
  return { issueDate, currency, fx };
}

/** Refuses ids of models, sales or orders that are not the account's own. */
export async function checkReferences(accountId: string, refs: { models?: (string | null)[]; sale?: string | null; order?: string | null }): Promise<void> {
  const checks: [string, string[]][] = [
    ["models", [...new Set((refs.models ?? []).filter((id): id is string => !!id))]],
    ["sales", refs.sale ? [refs.sale] : []],
    ["orders", refs.order ? [refs.order] : []],
  ];
  for (const [table, ids] of checks) {
    if (ids.length === 0) continue;
    const rows = await query<{ n: number }>(
      `SELECT COUNT(*) AS n FROM ${table} WHERE user_id = ? AND id IN (${ids.map(() => "?").join(", ")})`,
      [accountId, ...ids],
    );
    if (Number(rows[0]?.n ?? 0) !== ids.length) throw new Error("documents.errors.invalidReference");
  }
}

export interface DocumentDraft {
  key: SequenceKey;
  row: Record<string, SqlValue>;
  lines: ComputedLine[];
}

/** The fields every new documents row carries, filled from the header. */
export function draftRow(
  id: string,
  accountId: string,
  type: string,
  header: DocumentHeaderInput,
  facts: IssueFacts,
  totals: DocumentTotals,
  now: Date,
): Record<string, SqlValue> {
  const at = now.toISOString();
  const row: Record<string, SqlValue> = { id, user_id: accountId, doc_type: type, status: "issued", issue_date: facts.issueDate };
  for (const field of COUNTERPARTY_FIELDS) row[field] = given(header[field]);
  Object.assign(row, {
    total_net: totals.total_net, total_vat: totals.total_vat, total_gross: totals.total_gross,
    currency: facts.currency, fx_rate: facts.fx.fx_rate, fx_rate_date: facts.fx.fx_rate_date, fx_table: facts.fx.fx_table,
    created_at: at, updated_at: at,
  });
  return row;
}

/** Counter step, the numbered document and its lines, in this order, for one transaction. */
export function documentStatements(draft: DocumentDraft): TransactionStatement[] {
  const id = draft.row.id as string;
  return [
    sequenceStepStatement(draft.key),
    numberedDocumentInsert(draft.key, draft.row),
    ...draft.lines.map((line) => ({
      sql: `INSERT INTO document_items (id, document_id, position, description, model_id, quantity, unit, unit_net_price, unit_gross_price,
              vat_rate, net_amount, vat_amount, gross_amount) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      params: [uuidv4(), id, line.position, line.description, line.model_id, line.quantity, line.unit, line.unit_net_price,
        line.unit_gross_price, line.vat_rate, line.net_amount, line.vat_amount, line.gross_amount],
    })),
  ];
}

/** The account's document as stored. */
export async function readDocument(accountId: string, id: string): Promise<DocumentRecord> {
  const rows = await query<DocumentRecord>("SELECT * FROM documents WHERE id = ? AND user_id = ?", [id, accountId]);
  if (!rows[0]) throw new Error("Document not found");
  return rows[0];
}
