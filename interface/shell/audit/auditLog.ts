// The interface's one audit queue over the data layer, and the reader used by
// the activity channel.
import { execute, query, type SqlValue } from "../data/db";
import { createAuditQueue, type AuditEntry, type ChangedField } from "./auditQueue";

const queue = createAuditQueue({ execute: (sql, params) => execute(sql, params) });

export const logAudit = (entry: AuditEntry): Promise<void> => queue.logAudit(entry);
export const logAuditBulk = (entries: AuditEntry[]): Promise<void> => queue.logAuditBulk(entries);
/** Resolves when the queued entries have been written (or dropped). */
export const auditSettled = (): Promise<void> => queue.settled();

export interface AuditFilter {
  userId?: string;
  module?: string;
  operation?: string;
  recordId?: string;
  dateFrom?: string;
  dateTo?: string;
  page?: number;
  pageSize?: number;
}

export interface AuditItem {
  id: string;
  timestamp: string;
  userId: string;
  module: string;
  recordId: string | null;
  operation: string;
  changedFields: ChangedField[];
}

export interface AuditPage {
  items: AuditItem[];
  total: number;
  page: number;
  pageSize: number;
  totalPages: number;
}

function parseFields(text: unknown): ChangedField[] {
  if (typeof text !== "string" || text === "") return [];
  try {
    const parsed = JSON.parse(text);
    return Array.isArray(parsed) ? parsed : [];
  } catch {
    return [];
  }
}

// A bare calendar date as the upper bound covers its whole day.
function upperBound(dateTo: string): string {
  return /^\d{4}-\d{2}-\d{2}$/.test(dateTo) ? `${dateTo} 23:59:59.999` : dateTo;
}

export async function queryAuditLog(filter: AuditFilter = {}): Promise<AuditPage> {
  const page = Math.max(1, Math.floor(filter.page ?? 1));
  const pageSize = Math.max(1, Math.floor(filter.pageSize ?? 50));
  const where: string[] = [];
  const params: SqlValue[] = [];
  const exact: [keyof AuditFilter, string][] = [
    ["userId", "user_id"],
    ["module", "module"],
    ["operation", "operation"],
    ["recordId", "record_id"],
  ];
  for (const [key, column] of exact) {
    const value = filter[key];
    if (typeof value === "string" && value !== "") {
      where.push(`${column} = ?`);
      params.push(value);
    }
  }
  // Rows carry both the database's "YYYY-MM-DD HH:MM:SS" and ISO instants; compare normalised.
  if (filter.dateFrom) {
    where.push("julianday(created_at) >= julianday(?)");
    params.push(filter.dateFrom);
  }
  if (filter.dateTo) {
    where.push("julianday(created_at) <= julianday(?)");
    params.push(upperBound(filter.dateTo));
  }
  const clause = where.length ? ` WHERE ${where.join(" AND ")}` : "";
  const counted = await query<{ total: number }>(`SELECT COUNT(*) AS total FROM audit_log${clause}`, params);
  const total = Number(counted[0]?.total ?? 0);
  const rows = await query(
    "SELECT id, user_id, module, record_id, operation, changed_fields, created_at FROM audit_log" +
      `${clause} ORDER BY julianday(created_at) DESC LIMIT ? OFFSET ?`,
    [...params, pageSize, (page - 1) * pageSize],
  );
  const items = rows.map((r) => ({
    id: String(r.id),
    timestamp: String(r.created_at),
    userId: String(r.user_id),
    module: String(r.module),
    recordId: (r.record_id as string | null) ?? null,
    operation: String(r.operation),
    changedFields: parseFields(r.changed_fields),
  }));
  return { items, total, page, pageSize, totalPages: Math.ceil(total / pageSize) };
}
