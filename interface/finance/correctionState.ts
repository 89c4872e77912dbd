// What a correction (FK) corrects: its invoice as the earlier corrections left
// it. The state before a correction is the newest earlier counted correction
// of the same invoice, else the invoice itself. A correction keeps its lines as
// they stand after it; its amounts are those lines less the state's lines as
// stored.
import { query, type Row } from "../shell/data/db";
import { countedSql, uncountedStatuses } from "./financeStatuses";

export interface CorrectionState extends Row {
  id: string;
  doc_type: string;
  status: string;
  original_invoice_id: string | null;
  currency: string | null;
  fx_rate: number | null;
  created_at: string;
  seq: number;
}

export interface StateLine extends Row {
  position: number;
  description: string;
  model_id: string | null;
  unit: string;
  quantity: number;
  unit_net_price: number;
  /** Set for a line priced gross. */
  unit_gross_price: number | null;
  vat_rate: number;
  net_amount: number;
  vat_amount: number;
  gross_amount: number;
}

/** For each given correction of the account, the document it corrects; corrections of no known invoice are left out. */
export async function correctedStates(accountId: string, corrections: readonly { id: string; original_invoice_id?: string | null }[]): Promise<Map<string, CorrectionState>> {
  const originals = [...new Set(corrections.map((d) => d.original_invoice_id).filter((id): id is string => !!id))];
  const states = new Map<string, CorrectionState>();
  if (originals.length === 0) return states;
  const own = corrections.map((d) => d.id);
  const marks = (list: readonly string[]) => list.map(() => "?").join(", ");
  const related = await query<CorrectionState>(
    `SELECT id, doc_type, status, original_invoice_id, currency, fx_rate, created_at, rowid AS seq FROM documents k
      WHERE user_id = ? AND (id IN (${marks(originals)}) OR id IN (${marks(own)})
        OR (doc_type = 'FK' AND original_invoice_id IN (${marks(originals)}) AND ${countedSql("k")}))`,
    [accountId, ...originals, ...own, ...originals],
  );
  const byId = new Map(related.map((d) => [d.id, d]));
  const counted = (d: CorrectionState) => !(uncountedStatuses as readonly string[]).includes(d.status);
  const earlier = (a: CorrectionState, b: CorrectionState) => a.created_at < b.created_at || (a.created_at === b.created_at && a.seq < b.seq);
  for (const fk of corrections) {
    const original = fk.original_invoice_id ? byId.get(fk.original_invoice_id) : undefined;
    if (!original) continue;
    // A correction not stored yet comes after every stored one.
    const self = byId.get(fk.id);
    let state = original;
    for (const other of related) {
      if (other.doc_type !== "FK" || other.original_invoice_id !== fk.original_invoice_id || other.id === fk.id || !counted(other)) continue;
      if ((!self || earlier(other, self)) && (state === original || earlier(state, other))) state = other;
    }
    states.set(fk.id, state);
  }
  return states;
}

/** The lines of one of the account's documents, in their order. */
export async function stateLines(accountId: string, documentId: string): Promise<StateLine[]> {
  return query<StateLine>(
    `SELECT i.position, i.description, i.model_id, i.unit, i.quantity, i.unit_net_price, i.unit_gross_price, i.vat_rate, i.net_amount, i.vat_amount, i.gross_amount
       FROM document_items i JOIN documents d ON d.id = i.document_id
      WHERE d.id = ? AND d.user_id = ? ORDER BY i.position, i.rowid`,
    [documentId, accountId],
  );
}

/** The lines a correction of the account's invoice starts from (a new one when `correctionId` is not stored yet), or null for no such invoice. */
export async function linesBeforeCorrection(accountId: string, invoiceId: string, correctionId = ""): Promise<StateLine[] | null> {
  const state = (await correctedStates(accountId, [{ id: correctionId, original_invoice_id: invoiceId }])).get(correctionId);
  return state ? stateLines(accountId, state.id) : null;
}
