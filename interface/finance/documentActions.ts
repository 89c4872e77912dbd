// What the documents page changes: deletion, status changes of several
// invoices, quote conversion. Each needs the edit right on "documents".
import { execute, query } from "../shell/data/db";
import { logAuditBulk } from "../shell/audit";
import { requireModuleLevel } from "../shell/permissions";
import { save } from "../shell/host/dialog";
import { writeFile, writeTextFile } from "../shell/host/fs";
import { convertDocument, type DocumentRecord } from "./documents";

export const bulkStatuses = ["issued", "paid", "cancelled"] as const;
/** A document KSeF holds or is receiving stays: deleting it would leave the e-invoice without its record. */
export const ksefLockedStatuses = ["accepted", "sending"] as const;

export async function deleteDocument(accountId: string, documentId: string): Promise<void> {
  await requireModuleLevel(accountId, "documents", "edit");
  const [doc] = await query<{ ksef_status: string }>("SELECT ksef_status FROM documents WHERE id = ? AND user_id = ?", [documentId, accountId]);
  if (!doc) throw new Error("Document not found");
  if ((ksefLockedStatuses as readonly string[]).includes(doc.ksef_status)) throw new Error("documents.errors.ksefLocked");
  const result = await execute(
    `DELETE FROM documents WHERE id = ? AND user_id = ? AND ksef_status NOT IN (${ksefLockedStatuses.map(() => "?").join(", ")})`,
    [documentId, accountId, ...ksefLockedStatuses]);
  if (result.rowsAffected !== 1) throw new Error("documents.errors.ksefLocked");
}

export interface BulkCounts { success: number; skipped: number; failed: number }

/** Sets the status of each of the account's selected documents; another account's id counts as failed. */
export async function changeDocumentsStatus(accountId: string, ids: readonly string[], status: string, options: { now?: Date } = {}): Promise<BulkCounts> {
  await requireModuleLevel(accountId, "documents", "edit");
  if (!(bulkStatuses as readonly string[]).includes(status)) throw new Error(`Unknown status: ${status}`);
  const at = (options.now ?? new Date()).toISOString();
  const counts: BulkCounts = { success: 0, skipped: 0, failed: 0 };
  const changed: string[] = [];
  for (const id of ids) {
    try {
      const r = await execute("UPDATE documents SET status = ?, updated_at = ? WHERE id = ? AND user_id = ?", [status, at, id, accountId]);
      if (r.rowsAffected === 1) {
        counts.success++;
        changed.push(id);
      } else counts.failed++;
    } catch {
      counts.failed++;
    }
  }
  void logAuditBulk(changed.map((id) => ({
    userId: accountId, module: "documents", recordId: id, operation: "update", changedFields: [{ field: "status", oldValue: null, newValue: status }],
  }))).catch(() => undefined);
  return counts;
}

/** Issues a pro forma or an invoice from the account's quote (of a quote of several tiers, from the tier taken). */
export async function convertQuote(
  accountId: string, quoteId: string, target: "PRO" | "FV", options: { now?: Date; tierPosition?: number } = {},
): Promise<DocumentRecord> {
  await requireModuleLevel(accountId, "documents", "edit");
  return convertDocument(accountId, quoteId, target, options);
}

/** A quote whose validity date lies before today's local date. */
export function quoteExpired(validUntil: string | null | undefined, today: string): boolean {
  return !!validUntil && validUntil.slice(0, 10) < today;
}

/** Why a received-invoice date range cannot be downloaded, as a text key, or null. */
export function receivedRangeError(from: string, to: string): string | null {
  if (!from || !to) return "ksef.download.selectDates";
  const days = Math.ceil((Date.parse(`${to}T00:00:00Z`) - Date.parse(`${from}T00:00:00Z`)) / 86_400_000);
  if (!Number.isFinite(days) || days < 0 || days > 30) return "ksef.download.maxRange";
  return null;
}

export interface Upo { content: string; contentType: string; fileName: string; isPdf: boolean }

/** The first UPO of the account's document, with the file name it is saved under; null when none arrived yet. */
export async function getUpo(accountId: string, documentId: string): Promise<Upo | null> {
  const [row] = await query<{ upo_content: string; content_type: string | null; ksef_number: string | null; doc_number: string }>(
    `SELECT u.upo_content, u.content_type, d.ksef_number, d.doc_number FROM ksef_upo u JOIN documents d ON d.id = u.document_id
      WHERE d.id = ? AND d.user_id = ? ORDER BY u.created_at, u.id LIMIT 1`, [documentId, accountId]);
  if (!row) return null;
  const contentType = row.content_type || "application/xml";
  const isPdf = contentType.toLowerCase().includes("pdf");
  return { content: row.upo_content, contentType, isPdf, fileName: `UPO_${row.ksef_number || row.doc_number}.${isPdf ? "pdf" : "xml"}` };
}

/** The KSeF number of the invoice a correction corrects (its original, else its source pro forma), or null. */
export async function correctionOriginalKsefNumber(accountId: string, doc: Pick<DocumentRecord, "original_invoice_id" | "source_proforma_id">): Promise<string | null> {
  const original = doc.original_invoice_id || doc.source_proforma_id;
  if (!original) return null;
  const [row] = await query<{ ksef_number: string | null }>("SELECT ksef_number FROM documents WHERE id = ? AND user_id = ?", [original, accountId]);
  return row?.ksef_number || null;
}

/** Saves the document's UPO where the user chooses; false when cancelled. A PDF UPO is stored base64-encoded. */
export async function exportUpoFile(upo: Upo): Promise<boolean> {
  const path = await save({ defaultPath: upo.fileName, filters: [{ name: upo.isPdf ? "PDF" : "XML", extensions: [upo.isPdf ? "pdf" : "xml"] }] });
  if (typeof path !== "string" || path === "") return false;
  if (upo.isPdf) await writeFile(path, Uint8Array.from(atob(upo.content.replace(/\s+/g, "")), (c) => c.charCodeAt(0)));
  else await writeTextFile(path, upo.content);
  return true;
}
