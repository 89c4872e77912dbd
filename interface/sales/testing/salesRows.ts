// Rows that the sales tests need, written straight into the database.
import { afterAll, beforeAll } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../../shell/data/db";
import { auditSettled } from "../../shell/audit/auditLog";
import { startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";

/** Inserts one row of `table` owned by the account, with the given columns. */
async function insertOwned(table: "contacts" | "orders", accountId: string, fields: Record<string, string | number | null>, id: string): Promise<string> {
  const keys = Object.keys(fields);
  await execute(
    `INSERT INTO ${table} (id, user_id, ${keys.join(", ")}) VALUES (?, ?, ${keys.map(() => "?").join(", ")})`,
    [id, accountId, ...Object.values(fields)],
  );
  return id;
}

export function insertContact(accountId: string, fields: Record<string, string | number | null> = {}, id: string = uuidv4()): Promise<string> {
  return insertOwned("contacts", accountId, { contact_name: "Jan Kowalski", ...fields }, id);
}

export function insertOrder(accountId: string, fields: Record<string, string | number | null> = {}): Promise<string> {
  return insertOwned("orders", accountId, { customer_name: "Klient", ...fields }, uuidv4());
}

export async function insertModel(accountId: string, name: string): Promise<string> {
  const id = uuidv4();
  await execute("INSERT INTO models (id, user_id, name) VALUES (?, ?, ?)", [id, accountId, name]);
  return id;
}

export async function markVip(accountId: string, contactId: string): Promise<void> {
  await execute("INSERT INTO customer_scores (id, contact_id, user_id, score, tier) VALUES (?, ?, ?, 90, 'vip')", [uuidv4(), contactId, accountId]);
}

export interface AuditRow {
  module: string;
  record_id: string;
  operation: string;
  changed_fields: string | null;
  [column: string]: unknown;
}

/** The account's audit rows of a module, once the queue has written them. */
export async function auditRows(accountId: string, module: string): Promise<AuditRow[]> {
  await auditSettled();
  return query<AuditRow>("SELECT module, record_id, operation, changed_fields FROM audit_log WHERE user_id = ? AND module = ? ORDER BY record_id", [accountId, module]);
}

/** One headless host for the enclosing suite; its queued audit entries are written before it stops. */
export function useSuiteHost(): void {
  let host: HeadlessHost | undefined;
  beforeAll(async () => {
    host = await startHeadlessHost();
  }, 60_000);
  afterAll(async () => {
    await auditSettled();
    await host?.stop();
  });
}
