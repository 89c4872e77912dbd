// What the documents page reads: the account's documents in paged lists by
// type, with the quote details, quote links and UPO states of the shown rows
// read in one query each.
import { query, type PageResult, type Row, type SqlValue } from "../shell/data/db";
import type { DocumentRecord } from "./documentWrite";
import type { QuoteDetails } from "./quotes";
import { ratelessDocuments, type RatelessDocument } from "./documentRates";

export const documentListKeys = ["invoices", "PZ", "WZ", "RW", "PW", "PRO", "QUOTE"] as const;
export type DocumentListKey = (typeof documentListKeys)[number];
export interface ListPage { page: number; pageSize: number }
export type UpoStatus = "downloaded" | "failed" | "pending";

const LIST_TYPES: Record<DocumentListKey, readonly string[]> = {
  // A correction is listed where the invoice it corrects is.
  invoices: ["FV", "FK", "RECEIPT"], PZ: ["PZ"], WZ: ["WZ"], RW: ["RW"], PW: ["PW"], PRO: ["PRO"], QUOTE: ["QUOTE"],
};

export interface DocumentLists {
  lists: Record<DocumentListKey, PageResult<DocumentRecord>>;
  received: DocumentRecord[];
  quoteDetails: Map<string, QuoteDetails>;
  quoteLinks: Map<string, { id: string; doc_number: string }>;
  upo: Map<string, UpoStatus>;
  /** Foreign-currency documents still without a rate, which the page offers to fetch or enter. */
  rateless: RatelessDocument[];
}

// The documents without a rate the page names; more are named as a count.
const RATELESS_SHOWN = 50;

const marks = (n: number) => Array.from({ length: n }, () => "?").join(", ");

// What the tables show and their row actions decide on; printing and spreadsheets read the whole document.
const LIST_COLUMNS = `id, doc_type, doc_number, status, issue_date, counterparty_name, counterparty_nip, total_net, total_gross, currency,
  fx_rate, fx_rate_date, gtu_codes, mpp_required, ksef_number, ksef_status, original_invoice_id, source_proforma_id, source_quote_id, created_at`;

/**
 * Newest first by the instant a document was made, whichever of the two stored forms holds it
 * (compared as text, a default "2026-12-16 22:26:17" sorts below "2026-12-16T09:00:00.000Z");
 * the account's index of that instant by type gives it without a sort.
 */
export const NEWEST_FIRST = "julianday(created_at) DESC, id DESC";

/**
 * The ids of a page of the account's documents of `types` that meet `where` (a condition over
 * the documents' own columns), newest first: each type's newest entries taken in index order
 * and merged, so that a page never sorts the whole list.
 */
export function newestOfTypes(
  accountId: string, types: readonly string[], offset: number, size: number, where: { sql: string; params: SqlValue[] } = { sql: "1", params: [] },
): { sql: string; params: SqlValue[] } {
  const branch = `SELECT * FROM (SELECT id, julianday(created_at) AS instant FROM documents WHERE user_id = ? AND doc_type = ? AND ${where.sql}
      ORDER BY ${NEWEST_FIRST} LIMIT ?)`;
  return {
    sql: `SELECT id FROM (${types.map(() => branch).join(" UNION ALL ")}) ORDER BY instant DESC, id DESC LIMIT ? OFFSET ?`,
    params: [...types.flatMap((type) => [accountId, type, ...where.params, offset + size]), size, offset],
  };
}

/**
 * One page of a list and its size: the page's ids merged from each type's newest, and only
 * those rows read; the size is the schema's count of the account's documents by type, kept as
 * documents come, change and go.
 */
async function listPage(accountId: string, key: DocumentListKey, at: ListPage, sizeOnly = false): Promise<PageResult<DocumentRecord>> {
  const types = LIST_TYPES[key];
  const count = () => query<{ n: number }>(`SELECT COALESCE(SUM(n), 0) AS n FROM document_type_counts WHERE user_id = ? AND doc_type IN (${marks(types.length)})`, [accountId, ...types]);
  if (sizeOnly) return { rows: [], total: Number((await count())[0]?.n ?? 0) };
  const size = Math.max(1, Math.trunc(at.pageSize) || 50);
  const offset = (Math.max(1, Math.trunc(at.page) || 1) - 1) * size;
  const ids = newestOfTypes(accountId, types, offset, size);
  const [rows, counted] = await Promise.all([
    query<DocumentRecord>(`SELECT ${LIST_COLUMNS} FROM documents WHERE id IN (${ids.sql}) ORDER BY ${NEWEST_FIRST}`, ids.params),
    count(),
  ]);
  return { rows, total: Number(counted[0]?.n ?? 0) };
}

/** The UPO state of the account's accepted documents among `ids`. */
export async function upoStatuses(accountId: string, ids: readonly string[]): Promise<Map<string, UpoStatus>> {
  const map = new Map<string, UpoStatus>();
  if (ids.length === 0) return map;
  const rows = await query<{ id: string; has_upo: number; last_success: number | null }>(
    `SELECT d.id,
            EXISTS (SELECT 1 FROM ksef_upo u WHERE u.document_id = d.id) AS has_upo,
            (SELECT l.success FROM ksef_send_log l WHERE l.document_id = d.id ORDER BY l.attempt_number DESC LIMIT 1) AS last_success
       FROM documents d WHERE d.user_id = ? AND d.id IN (${marks(ids.length)})`,
    [accountId, ...ids]);
  for (const r of rows) map.set(r.id, Number(r.has_upo) === 1 ? "downloaded" : r.last_success !== null && Number(r.last_success) === 0 ? "failed" : "pending");
  return map;
}

async function quoteExtras(accountId: string, quoteIds: string[]) {
  const details = new Map<string, QuoteDetails>();
  const links = new Map<string, { id: string; doc_number: string }>();
  if (quoteIds.length === 0) return { details, links };
  const [detailRows, linkRows] = await Promise.all([
    // From the ids, each checked against its document: given the join to choose, the planner (without
    // statistics, and with a page of ids) walks every document of the account to meet the details.
    query<QuoteDetails & Row>(
      `SELECT q.* FROM quote_details q CROSS JOIN documents d ON d.id = q.quote_id WHERE d.user_id = ? AND q.quote_id IN (${marks(quoteIds.length)})`,
      [accountId, ...quoteIds]),
    // Named index: for the order by creation the planner walks every document of the account on
    // its own (with or without statistics), where the quotes' links are a few entries of this one.
    query<{ source_quote_id: string; id: string; doc_number: string }>(
      `SELECT source_quote_id, id, doc_number FROM documents INDEXED BY idx_documents_source_quote
        WHERE user_id = ? AND source_quote_id IN (${marks(quoteIds.length)}) ORDER BY julianday(created_at), id`,
      [accountId, ...quoteIds]),
  ]);
  for (const d of detailRows) details.set(d.quote_id, d);
  for (const l of linkRows) if (!links.has(l.source_quote_id)) links.set(l.source_quote_id, { id: l.id, doc_number: l.doc_number });
  return { details, links };
}

export async function loadDocumentLists(
  accountId: string, pages: Partial<Record<DocumentListKey, ListPage>>,
  options: { ksef?: boolean; sizeOnly?: readonly DocumentListKey[] } = {},
): Promise<DocumentLists> {
  const at = (key: DocumentListKey) => pages[key] ?? { page: 1, pageSize: 50 };
  // The lists named in `sizeOnly` are read for their size alone (their rows come back empty).
  const results = await Promise.all(documentListKeys.map((key) => listPage(accountId, key, at(key), options.sizeOnly?.includes(key))));
  const lists = Object.fromEntries(documentListKeys.map((key, i) => [key, results[i]])) as DocumentLists["lists"];
  const received = await query<DocumentRecord>(
    `SELECT ${LIST_COLUMNS} FROM documents WHERE user_id = ? AND ksef_number > '' AND status = 'received' ORDER BY issue_date DESC, id DESC LIMIT 200`,
    [accountId]);
  const { details, links } = await quoteExtras(accountId, lists.QUOTE.rows.map((q) => q.id));
  const accepted = options.ksef
    ? Object.values(lists).flatMap((l) => l.rows).filter((d) => d.ksef_number && d.ksef_status === "accepted").map((d) => d.id)
    : [];
  const [upo, rateless] = await Promise.all([upoStatuses(accountId, accepted), ratelessDocuments(accountId, RATELESS_SHOWN)]);
  return { lists, received, quoteDetails: details, quoteLinks: links, upo, rateless };
}

export function isEmpty(lists: DocumentLists["lists"]): boolean {
  return documentListKeys.every((key) => lists[key].total === 0);
}

/** A pro forma's lines in position order, for an invoice based on it. */
export function proformaLines(accountId: string, proformaId: string) {
  return query<{ description: string; quantity: number; unit: string; unit_net_price: number; vat_rate: number }>(
    `SELECT i.description, i.quantity, i.unit, i.unit_net_price, i.vat_rate FROM document_items i JOIN documents d ON d.id = i.document_id
      WHERE i.document_id = ? AND d.user_id = ? AND d.doc_type = 'PRO' ORDER BY i.position`, [proformaId, accountId]);
}

/** A pro forma's buyer as stored: the lists read only its name and NIP. */
export async function proformaParty(accountId: string, proformaId: string) {
  const [party] = await query<{ name: string | null; nip: string | null; address: string | null; city: string | null; postal: string | null }>(
    `SELECT counterparty_name AS name, counterparty_nip AS nip, counterparty_address AS address, counterparty_city AS city,
       counterparty_postal AS postal FROM documents WHERE id = ? AND user_id = ? AND doc_type = 'PRO'`, [proformaId, accountId]);
  return party ?? null;
}
