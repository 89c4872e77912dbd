// Connections of an account to the invoicing services, and sending them the
// sales invoices that changed since the last sync, one after another. The
// credentials are sealed at rest; an invoice sent once with an identifier is
// later sent as an update of the same invoice at the service.
import { v4 as uuidv4 } from "uuid";
import { execute, query, type Row } from "../shell/data/db";
import { invoke } from "../shell/host/host";
import { requireModuleLevel } from "../shell/permissions/permissions";
import { openSecret, sealSecret } from "../shell/secrets";

export type AccountingPlatform = "wfirma" | "fakturownia" | "ifirma";
export const accountingPlatformLabels: Record<AccountingPlatform, string> = { wfirma: "wFirma", fakturownia: "Fakturownia", ifirma: "iFirma" };
export const accountingPlatforms = Object.keys(accountingPlatformLabels) as AccountingPlatform[];

const MAX_ERROR = 500;

export interface AccountingConnection extends Row {
  id: string;
  platform: AccountingPlatform;
  last_sync_at: string | null;
  status: string | null;
}

export interface SyncInvoice extends Row {
  id: string;
  doc_number: string;
  issue_date: string;
  sale_date: string | null;
  total_net: number;
  total_vat: number;
  total_gross: number;
  counterparty_name: string | null;
  counterparty_nip: string | null;
  updated_at: string;
}

export interface InvoiceExportPayload {
  number: string;
  issueDate: string;
  saleDate: string | null;
  netAmount: number;
  vatAmount: number;
  grossAmount: number;
  buyerName: string | null;
  buyerNip: string | null;
}

export function loadAccountingConnections(userId: string): Promise<AccountingConnection[]> {
  return query<AccountingConnection>(
    "SELECT id, platform, last_sync_at, status FROM accounting_connections WHERE user_id = ? ORDER BY created_at, rowid",
    [userId],
  );
}

/** Stores a connection with its credentials sealed; false for blank credentials (nothing stored). */
export async function addAccountingConnection(userId: string, platform: AccountingPlatform, credentials: string): Promise<boolean> {
  await requireModuleLevel(userId, "finance", "edit");
  if (!accountingPlatforms.includes(platform)) throw new Error(`Unsupported platform: ${platform}`);
  const trimmed = credentials.trim();
  if (trimmed === "") return false;
  await execute(
    "INSERT INTO accounting_connections (id, user_id, platform, credentials_encrypted, status, created_at) VALUES (?, ?, ?, ?, 'active', datetime('now'))",
    [uuidv4(), userId, platform, await sealSecret(trimmed)],
  );
  return true;
}

/** Deletes the account's connection (its platform's export rows go with it). */
export async function deleteAccountingConnection(userId: string, connectionId: string): Promise<void> {
  await requireModuleLevel(userId, "finance", "edit");
  await execute("DELETE FROM accounting_connections WHERE id = ? AND user_id = ?", [connectionId, userId]);
}

/**
 * The account's sales invoices and corrections changed after `lastSyncAt`
 * (compared as instants, whatever their written form), oldest change first.
 * Invoices received through the e-invoicing service are purchases: never sent.
 */
export function selectInvoicesForSync(userId: string, lastSyncAt: string | null): Promise<SyncInvoice[]> {
  // Two fixed forms, so that the index on the instant serves the range of a later sync.
  const since = lastSyncAt === null ? "" : "AND julianday(updated_at) > julianday(?)";
  return query<SyncInvoice>(
    `SELECT id, doc_number, issue_date, sale_date, total_net, total_vat, total_gross, counterparty_name, counterparty_nip, updated_at
       FROM documents
      WHERE user_id = ? AND doc_type IN ('FV', 'FK') AND status <> 'received' ${since}
      ORDER BY julianday(updated_at), rowid`,
    lastSyncAt === null ? [userId] : [userId, lastSyncAt],
  );
}

async function connectionOf(userId: string, connectionId: string) {
  const [connection] = await query<{ id: string; platform: AccountingPlatform; credentials_encrypted: string; last_sync_at: string | null }>(
    "SELECT id, platform, credentials_encrypted, last_sync_at FROM accounting_connections WHERE id = ? AND user_id = ?",
    [connectionId, userId],
  );
  if (!connection) throw new Error(`Accounting connection not found: ${connectionId}`);
  return connection;
}

export async function previewAccountingSync(userId: string, connectionId: string) {
  const connection = await connectionOf(userId, connectionId);
  const invoices = (await selectInvoicesForSync(userId, connection.last_sync_at)).map((i) => ({
    id: i.id, docNumber: i.doc_number, totalGross: i.total_gross, lastModified: i.updated_at,
  }));
  return { invoices, count: invoices.length };
}

export function exportPayload(invoice: SyncInvoice): InvoiceExportPayload {
  return {
    number: invoice.doc_number, issueDate: invoice.issue_date, saleDate: invoice.sale_date ?? null, netAmount: invoice.total_net,
    vatAmount: invoice.total_vat, grossAmount: invoice.total_gross, buyerName: invoice.counterparty_name ?? null, buyerNip: invoice.counterparty_nip ?? null,
  };
}

async function exportOne(userId: string, platform: AccountingPlatform, credentials: string, invoice: SyncInvoice): Promise<boolean> {
  const [latest] = await query<{ id: string; external_id: string | null }>(
    "SELECT id, external_id FROM accounting_exports WHERE user_id = ? AND platform = ? AND invoice_id = ? ORDER BY created_at DESC, rowid DESC LIMIT 1",
    [userId, platform, invoice.id],
  );
  const externalId = latest?.external_id?.trim() ? latest.external_id : null;
  let rowId: string;
  if (latest && externalId) {
    rowId = latest.id;
    await execute("UPDATE accounting_exports SET status = 'pending', error_message = NULL, exported_at = NULL WHERE id = ? AND user_id = ?", [rowId, userId]);
  } else {
    rowId = uuidv4();
    await execute(
      "INSERT INTO accounting_exports (id, user_id, platform, invoice_id, status, created_at) VALUES (?, ?, ?, ?, 'pending', datetime('now'))",
      [rowId, userId, platform, invoice.id],
    );
  }
  try {
    const result = await invoke<{ external_id?: string | null }>("export_invoice_to_platform", { platform, credentials, invoice: exportPayload(invoice), externalId });
    await execute(
      "UPDATE accounting_exports SET status = 'exported', external_id = ?, exported_at = datetime('now'), error_message = NULL WHERE id = ? AND user_id = ?",
      [result?.external_id ?? null, rowId, userId],
    );
    return true;
  } catch (error) {
    const text = error instanceof Error ? error.message : String(error);
    await execute("UPDATE accounting_exports SET status = 'failed', error_message = ? WHERE id = ? AND user_id = ?", [Array.from(text).slice(0, MAX_ERROR).join(""), rowId, userId]);
    return false;
  }
}

/** Sends the invoices changed since the connection's last sync; gives the counts. */
export async function syncAccountingConnection(userId: string, connectionId: string): Promise<{ exported: number; failed: number; skipped: number }> {
  await requireModuleLevel(userId, "finance", "edit");
  const connection = await connectionOf(userId, connectionId);
  const credentials = await openSecret(connection.credentials_encrypted);
  // The next sync starts from the moment of this selection, so an invoice changed while this one runs is sent next time.
  const [{ now }] = await query<{ now: string }>("SELECT datetime('now') AS now");
  const invoices = await selectInvoicesForSync(userId, connection.last_sync_at);
  let exported = 0;
  let failed = 0;
  for (const invoice of invoices) {
    try {
      if (await exportOne(userId, connection.platform, credentials, invoice)) exported += 1;
      else failed += 1;
    } catch (error) {
      console.error(`Accounting sync: failed to process invoice ${invoice.id}:`, error);
      failed += 1;
    }
  }
  await execute("UPDATE accounting_connections SET last_sync_at = ? WHERE id = ? AND user_id = ?", [now, connectionId, userId]);
  return { exported, failed, skipped: 0 };
}

export interface AccountingSyncStats {
  platform: AccountingPlatform;
  lastSync: string | null;
  exportedCount: number;
  pendingCount: number;
  errorCount: number;
}

export async function loadAccountingSyncStats(userId: string): Promise<{ connections: AccountingSyncStats[] }> {
  const connections = await loadAccountingConnections(userId);
  const counts = await query<{ platform: string; status: string; n: number }>(
    "SELECT platform, status, COUNT(*) AS n FROM accounting_exports WHERE user_id = ? GROUP BY platform, status",
    [userId],
  );
  const count = (platform: string, status: string) => Number(counts.find((c) => c.platform === platform && c.status === status)?.n ?? 0);
  return {
    connections: connections.map((c) => ({
      platform: c.platform, lastSync: c.last_sync_at, exportedCount: count(c.platform, "exported"), pendingCount: count(c.platform, "pending"), errorCount: count(c.platform, "failed"),
    })),
  };
}

/** The 20 newest failed exports of the account, with their invoice numbers. */
export function loadFailedExports(userId: string): Promise<{ id: string; doc_number: string | null; error_message: string | null }[]> {
  return query(
    `SELECT e.id, d.doc_number, e.error_message FROM accounting_exports e LEFT JOIN documents d ON d.id = e.invoice_id AND d.user_id = e.user_id
      WHERE e.user_id = ? AND e.status = 'failed' ORDER BY julianday(e.created_at) DESC, e.rowid DESC LIMIT 20`,
    [userId],
  );
}
