// The account's notifications: rows of `notifications` written elsewhere,
// read and marked read here. Every statement is limited to one account.
import { execute, query, type Row, type SqlValue } from "../data/db";

export type Severity = "info" | "warning" | "critical";

export interface NotificationRecord {
  id: string;
  timestamp: string;
  category: string;
  severity: Severity;
  message: string;
  isRead: boolean;
  relatedModule?: string;
  relatedRecordId?: string;
}

export interface NotificationFilter {
  category?: string;
  severity?: string;
  isRead?: boolean;
  searchText?: string;
  dateFrom?: string;
  dateTo?: string;
}

export interface NotificationPage {
  items: NotificationRecord[];
  total: number;
  page: number;
  pageSize: number;
  totalPages: number;
}

export const UNREAD_CAP = 99;

const COLUMNS = "id, created_at, category, severity, message, is_read, related_module, related_record_id";

function toRecord(r: Row): NotificationRecord {
  const record: NotificationRecord = {
    id: String(r.id),
    timestamp: String(r.created_at ?? ""),
    category: String(r.category),
    severity: String(r.severity) as Severity,
    message: String(r.message),
    isRead: Number(r.is_read) === 1,
  };
  if (r.related_module) record.relatedModule = String(r.related_module);
  if (r.related_record_id) record.relatedRecordId = String(r.related_record_id);
  return record;
}

/** A LIKE pattern that finds `text` anywhere, its own % and _ taken literally. */
export function containsPattern(text: string): string {
  return `%${text.replace(/[\\%_]/g, (c) => `\\${c}`)}%`;
}

// Writers in this page announce a stored notification, so the bell shows it at
// once instead of at its next poll (other processes' rows still wait for the poll).
const stored = new EventTarget();

export function announceNotificationStored(): void {
  stored.dispatchEvent(new Event("stored"));
}

/** Calls `listener` after each notification this page stores; returns the unsubscribe. */
export function onNotificationStored(listener: () => void): () => void {
  stored.addEventListener("stored", listener);
  return () => stored.removeEventListener("stored", listener);
}

export async function getRecentNotifications(userId: string, limit = 50): Promise<NotificationRecord[]> {
  const rows = await query(
    `SELECT ${COLUMNS} FROM notifications WHERE user_id = ? ORDER BY julianday(created_at) DESC, rowid DESC LIMIT ?`,
    [userId, limit],
  );
  return rows.map(toRecord);
}

export async function getUnreadNotificationCount(userId: string): Promise<{ count: number; hasMore: boolean }> {
  const rows = await query<{ n: number }>(
    "SELECT COUNT(*) AS n FROM (SELECT 1 FROM notifications WHERE user_id = ? AND COALESCE(is_read, 0) = 0 LIMIT ?)",
    [userId, UNREAD_CAP + 1],
  );
  const n = Number(rows[0]?.n ?? 0);
  return { count: Math.min(n, UNREAD_CAP), hasMore: n > UNREAD_CAP };
}

/** Marks one of the account's notifications read; an id of another account changes nothing. */
export async function markNotificationRead(notificationId: string, userId: string): Promise<void> {
  await execute("UPDATE notifications SET is_read = 1 WHERE id = ? AND user_id = ?", [notificationId, userId]);
}

export async function markAllNotificationsRead(userId: string): Promise<void> {
  await execute("UPDATE notifications SET is_read = 1 WHERE user_id = ? AND COALESCE(is_read, 0) = 0", [userId]);
}

// A bare calendar date as the upper bound covers its whole day.
function upperBound(dateTo: string): string {
  return /^\d{4}-\d{2}-\d{2}$/.test(dateTo) ? `${dateTo} 23:59:59.999` : dateTo;
}

export async function queryNotifications(
  userId: string,
  filter: NotificationFilter = {},
  page = 1,
  pageSize = 100,
): Promise<NotificationPage> {
  const where = ["user_id = ?"];
  const params: SqlValue[] = [userId];
  if (filter.category) {
    where.push("category = ?");
    params.push(filter.category);
  }
  if (filter.severity) {
    where.push("severity = ?");
    params.push(filter.severity);
  }
  if (filter.isRead !== undefined) {
    where.push("COALESCE(is_read, 0) = ?");
    params.push(filter.isRead ? 1 : 0);
  }
  if (filter.searchText) {
    where.push("message LIKE ? ESCAPE '\\'");
    params.push(containsPattern(filter.searchText));
  }
  // Rows hold both the database's "YYYY-MM-DD HH:MM:SS" and ISO instants: compare normalised.
  if (filter.dateFrom) {
    where.push("julianday(created_at) >= julianday(?)");
    params.push(filter.dateFrom);
  }
  if (filter.dateTo) {
    where.push("julianday(created_at) <= julianday(?)");
    params.push(upperBound(filter.dateTo));
  }
  const clause = where.join(" AND ");
  const size = Math.max(1, Math.floor(pageSize));
  const current = Math.max(1, Math.floor(page));
  const counted = await query<{ n: number }>(`SELECT COUNT(*) AS n FROM notifications WHERE ${clause}`, params);
  const total = Number(counted[0]?.n ?? 0);
  const rows = await query(
    `SELECT ${COLUMNS} FROM notifications WHERE ${clause} ORDER BY julianday(created_at) DESC, rowid DESC LIMIT ? OFFSET ?`,
    [...params, size, (current - 1) * size],
  );
  return { items: rows.map(toRecord), total, page: current, pageSize: size, totalPages: Math.ceil(total / size) };
}

/** "<1 min", "5 min", "3h", "2d", "1mo" from `timestamp` to `now`. */
export function relativeAge(timestamp: string, now: Date = new Date()): string {
  const then = parseInstant(timestamp);
  const seconds = Math.max(0, Math.floor((now.getTime() - then) / 1000));
  if (!Number.isFinite(seconds) || seconds < 60) return "<1 min";
  const minutes = Math.floor(seconds / 60);
  if (minutes < 60) return `${minutes} min`;
  const hours = Math.floor(minutes / 60);
  if (hours < 24) return `${hours}h`;
  const days = Math.floor(hours / 24);
  if (days < 30) return `${days}d`;
  return `${Math.floor(days / 30)}mo`;
}

/** Reads both stored forms as UTC: "YYYY-MM-DD HH:MM:SS" and ISO with "Z". */
export function parseInstant(timestamp: string): number {
  const text = /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}(:\d{2}(\.\d+)?)?$/.test(timestamp) ? `${timestamp.replace(" ", "T")}Z` : timestamp;
  return Date.parse(text);
}
