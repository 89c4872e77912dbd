// The register of an account's documents and the warehouse status chain:
// draft → confirmed → printed → archived. Leaving "draft" applies a warehouse
// note's stock effect; the status, the stock rows and the ledger's movements
// are written in one transaction, so a failing movement changes nothing.
import { v4 as uuidv4 } from "uuid";
import { query, transaction, type SqlValue, type TransactionStatement } from "../shell/data/db";
import { eventBus } from "../shell/notices/eventBus";
import { logAudit } from "../shell/audit";
import { requireModuleLevel } from "../shell/permissions";
import { prepareMovement, type MovementType } from "../production/stockLedger";
import type { DocumentRecord } from "./documentWrite";
import { NEWEST_FIRST, newestOfTypes } from "./documentLists";

export const documentStatusChain = ["draft", "confirmed", "printed", "archived"] as const;
export const warehouseRegisterTypes = ["FV", "FK", "PRO", "PZ", "WZ", "RW", "MM", "ZZ", "OFFER"] as const;
export const stockEffectTypes = ["PZ", "WZ", "RW", "MM"] as const;
/** The kinds the warehouse tab lists unless another type is chosen: notes that move or order goods. */
export const warehouseKinds = ["PZ", "WZ", "RW", "PW", "MM", "ZZ"] as const;
export const stockCheckedTypes = ["WZ", "RW"] as const;
export const zzDeliveryStates = ["ordered", "partially_delivered", "fully_delivered", "cancelled"] as const;
export type ZzDeliveryState = (typeof zzDeliveryStates)[number];

const MOVEMENTS: Record<string, MovementType> = { PZ: "receipt", WZ: "release", RW: "internal_consumption", MM: "transfer" };

export function stockDirection(type: string): number {
  return type === "PZ" ? 1 : type === "WZ" || type === "RW" ? -1 : 0;
}

/** The next status in the chain, or null for "archived" and statuses outside it. */
export function nextStatus(status: string): string | null {
  const i = (documentStatusChain as readonly string[]).indexOf(status);
  return i >= 0 && i < documentStatusChain.length - 1 ? documentStatusChain[i + 1] : null;
}

/** The delivery state a ZZ keeps in its notes as {"zzStatus": ...}; "ordered" when none. */
export function zzDeliveryStatus(notes: string | null | undefined): ZzDeliveryState {
  if (!notes) return "ordered";
  try {
    const value = JSON.parse(notes) as unknown;
    const state = value && typeof value === "object" && !Array.isArray(value) ? (value as Record<string, unknown>).zzStatus : undefined;
    return (zzDeliveryStates as readonly unknown[]).includes(state) ? (state as ZzDeliveryState) : "ordered";
  } catch {
    return "ordered";
  }
}

export interface RegisterFilter {
  type?: string;
  /** Any of these types (used when no single type is chosen). */
  types?: readonly string[];
  status?: string;
  dateFrom?: string;
  dateTo?: string;
  /** Text found in the counterparty's name or tax number. */
  counterpartyId?: string;
  page?: number;
  pageSize?: number;
}

export interface RegisterPage {
  items: DocumentRecord[];
  total: number;
  page: number;
  pageSize: number;
  totalPages: number;
}

/** Typed text matches as itself: "%" and "_" are no wildcards here. */
export const likeContains = (text: string) => `%${text.replace(/[\\%_]/g, (c) => `\\${c}`)}%`;

export async function listDocuments(accountId: string, filter: RegisterFilter = {}, page?: number, pageSize?: number): Promise<RegisterPage> {
  const p = Math.max(1, Math.trunc(page ?? filter.page ?? 1) || 1);
  const size = Math.max(1, Math.trunc(pageSize ?? filter.pageSize ?? 20) || 20);
  // The account's types when none is chosen, so that every view merges each type's newest.
  const types = filter.type ? [filter.type] : filter.types?.length ? [...new Set(filter.types)]
    : (await query<{ doc_type: string }>("SELECT doc_type FROM document_type_counts WHERE user_id = ?", [accountId])).map((r) => r.doc_type);
  const where: string[] = [];
  const params: SqlValue[] = [];
  if (filter.status) { where.push("status = ?"); params.push(filter.status); }
  if (filter.dateFrom) { where.push("issue_date >= ?"); params.push(filter.dateFrom); }
  if (filter.dateTo) { where.push("issue_date <= ?"); params.push(filter.dateTo); }
  if (filter.counterpartyId) {
    where.push("(counterparty_name LIKE ? ESCAPE '\\' OR counterparty_nip LIKE ? ESCAPE '\\')");
    params.push(likeContains(filter.counterpartyId), likeContains(filter.counterpartyId));
  }
  const meets = { sql: where.length ? where.join(" AND ") : "1", params };
  const ids = newestOfTypes(accountId, types, (p - 1) * size, size, meets);
  const [rows, counted] = types.length === 0 ? [[], []] : await Promise.all([
    query<DocumentRecord>(`SELECT * FROM documents WHERE id IN (${ids.sql}) ORDER BY ${NEWEST_FIRST}`, ids.params),
    // Unfiltered, the size is the schema's kept count by type.
    where.length === 0
      ? query<{ total: number }>(`SELECT COALESCE(SUM(n), 0) AS total FROM document_type_counts WHERE user_id = ? AND doc_type IN (${types.map(() => "?").join(", ")})`, [accountId, ...types])
      : query<{ total: number }>(`SELECT COUNT(*) AS total FROM documents WHERE user_id = ? AND doc_type IN (${types.map(() => "?").join(", ")}) AND ${meets.sql}`,
        [accountId, ...types, ...params]),
  ]);
  const total = Number(counted[0]?.total ?? 0);
  return { items: rows, total, page: p, pageSize: size, totalPages: Math.ceil(total / size) };
}

interface StockLine {
  model_id: string;
  quantity: number;
  unit_net_price: number;
  name: string | null;
  stock: number | null;
}

async function stockLines(documentId: string, accountId: string): Promise<StockLine[]> {
  return query<StockLine & Record<string, SqlValue>>(
    `SELECT i.model_id, i.quantity, i.unit_net_price, m.name, s.quantity AS stock
       FROM document_items i
       LEFT JOIN models m ON m.id = i.model_id AND m.user_id = ?
       LEFT JOIN stock s ON s.model_id = i.model_id AND s.user_id = ?
      WHERE i.document_id = ? AND i.model_id IS NOT NULL ORDER BY i.position`,
    [accountId, accountId, documentId]);
}

async function ownDocument(accountId: string, id: string): Promise<DocumentRecord> {
  const [doc] = await query<DocumentRecord>("SELECT * FROM documents WHERE id = ? AND user_id = ?", [id, accountId]);
  if (!doc) throw new Error("Document not found");
  return doc;
}

export interface StockValidationResult {
  valid: boolean;
  insufficientItems: { itemId: string; itemName: string; required: number; available: number }[];
}

export async function validateStockForDocument(accountId: string, documentId: string): Promise<StockValidationResult> {
  const doc = await ownDocument(accountId, documentId);
  if (!(stockCheckedTypes as readonly string[]).includes(doc.doc_type)) return { valid: true, insufficientItems: [] };
  // Lines of one model draw on the same stock row: their quantities are summed before comparing.
  const perModel = new Map<string, StockLine>();
  for (const line of await stockLines(documentId, accountId)) {
    const seen = perModel.get(line.model_id);
    if (seen) seen.quantity += line.quantity;
    else perModel.set(line.model_id, { ...line });
  }
  const short = [...perModel.values()]
    .filter((l) => (l.stock ?? 0) < l.quantity)
    .map((l) => ({ itemId: l.model_id, itemName: l.stock === null ? l.model_id : (l.name ?? l.model_id), required: l.quantity, available: l.stock ?? 0 }));
  return { valid: short.length === 0, insufficientItems: short };
}

/**
 * The stock rows and movements of a confirmed warehouse note, as statements
 * of the caller's transaction. A model without a stock row gets one, so a
 * receipt is never recorded in the ledger and missing from the stock.
 * A transfer (MM) names no warehouses on a document and moves nothing
 * between them, so its confirmation leaves stock and ledger as they are.
 */
async function stockStatements(accountId: string, doc: DocumentRecord): Promise<TransactionStatement[]> {
  const direction = stockDirection(doc.doc_type);
  const movementType = MOVEMENTS[doc.doc_type];
  if (!movementType || direction === 0) return [];
  const statements: TransactionStatement[] = [];
  for (const line of await stockLines(doc.id, accountId)) {
    statements.push({
      sql: `INSERT INTO stock (id, user_id, model_id, quantity, updated_at) VALUES (?, ?, ?, ?, datetime('now'))
            ON CONFLICT (user_id, model_id) DO UPDATE SET quantity = quantity + excluded.quantity, updated_at = excluded.updated_at`,
      params: [uuidv4(), accountId, line.model_id, direction * line.quantity],
    });
    const { statement } = await prepareMovement(accountId, {
      movementType, itemId: line.model_id, quantity: line.quantity, unitCost: line.unit_net_price, documentRef: doc.id,
    });
    statements.push(statement);
  }
  return statements;
}

export interface AdvanceResult {
  document: DocumentRecord;
  /** True when leaving "draft" applied a warehouse note's stock effect. */
  stockApplied: boolean;
}

function terminal(status: string): Error {
  return new Error(`Invalid transition: cannot advance from "${status}". Document is already in terminal state.`);
}

/** Moves the account's document one step along the chain, with its stock effect when it leaves "draft". */
export async function advanceDocumentStatus(accountId: string, documentId: string, options: { now?: Date } = {}): Promise<AdvanceResult> {
  await requireModuleLevel(accountId, "documents", "edit");
  const doc = await ownDocument(accountId, documentId);
  const next = nextStatus(doc.status);
  if (!next) throw terminal(doc.status);
  const at = (options.now ?? new Date()).toISOString();
  const withStock = doc.status === "draft" && (stockEffectTypes as readonly string[]).includes(doc.doc_type);
  const stock = withStock ? await stockStatements(accountId, doc) : [];
  const statements: TransactionStatement[] = [
    // Only from the status read: a second advance racing this one moves nothing twice.
    { sql: "UPDATE documents SET status = ?, updated_at = ? WHERE id = ? AND user_id = ? AND status = ?", params: [next, at, doc.id, accountId, doc.status] },
    ...stock,
  ];
  await transaction(statements, (index, result) => {
    if (result.rowsAffected !== 1) throw index === 0 ? terminal(doc.status) : new Error("The stock movement was not recorded");
  });
  if (next === "confirmed") eventBus.emit({ type: "document_confirmed", docId: doc.id, docType: doc.doc_type });
  void logAudit({
    userId: accountId, module: "documents", recordId: doc.id, operation: "update",
    changedFields: [{ field: "status", oldValue: doc.status, newValue: next }],
  }).catch(() => undefined);
  return { document: await ownDocument(accountId, doc.id), stockApplied: withStock && doc.doc_type !== "MM" };
}
