// A detailed quote offers one line per quantity tier at the same unit price;
// the customer takes one of them, so a pro forma or invoice issued from such a
// quote carries the chosen tier's line alone.
import { query } from "../shell/data/db";

export interface QuoteTier {
  position: number;
  description: string;
  quantity: number;
  unit_net_price: number;
  gross_amount: number;
}

/** The account's quote's lines, in their order: the tiers a conversion chooses from. */
export function listQuoteTiers(accountId: string, quoteId: string): Promise<QuoteTier[]> {
  return query<QuoteTier & Record<string, unknown>>(
    `SELECT i.position, i.description, i.quantity, i.unit_net_price, i.gross_amount FROM document_items i
       JOIN documents d ON d.id = i.document_id
      WHERE d.id = ? AND d.user_id = ? AND d.doc_type = 'QUOTE' ORDER BY i.position`,
    [quoteId, accountId]);
}

/**
 * The lines a conversion carries: a quote of several tiers carries the chosen one,
 * any other source all its lines. A quote of several tiers with none chosen, or with
 * a position it has no line at, is refused.
 */
export function linesToCarry<L extends { position: number }>(sourceType: string, lines: readonly L[], tierPosition?: number): L[] {
  if (sourceType !== "QUOTE" || lines.length < 2) return [...lines];
  const chosen = lines.find((line) => line.position === tierPosition);
  if (!chosen) throw new Error("documents.errors.tierRequired");
  return [chosen];
}
