// The difference of two versions of a record, as the audit log keeps it.
import type { ChangedField } from "../audit";

export type { ChangedField };

const isEmpty = (v: unknown) => v === null || v === undefined || v === "";

function asText(v: unknown): string | null {
  if (v === null || v === undefined) return null;
  if (typeof v === "string") return v;
  if (v instanceof Date) return Number.isNaN(v.getTime()) ? String(v) : v.toISOString();
  if (typeof v === "object") return JSON.stringify(v);
  return String(v);
}

function differ(a: unknown, b: unknown): boolean {
  if (isEmpty(a) !== isEmpty(b)) return true;
  if (typeof a !== typeof b) return true; // 1 and "1" are a change of type
  // Structured values compare by content, not by reference.
  if (typeof a === "object" && a !== null) return asText(a) !== asText(b);
  return !Object.is(a, b);
}

/** Fields of `after` that differ from `before`; both-empty fields are skipped. */
export function changedFields(before: Record<string, unknown> | null | undefined, after: Record<string, unknown>): ChangedField[] {
  const old = before ?? {};
  const changes: ChangedField[] = [];
  for (const field of Object.keys(after)) {
    const a = old[field];
    const b = after[field];
    if (isEmpty(a) && isEmpty(b)) continue;
    if (differ(a, b)) changes.push({ field, oldValue: asText(a), newValue: asText(b) });
  }
  return changes;
}
