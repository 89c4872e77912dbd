// Invoicing-service sync on a real host (with a keyring for the sealed
// credentials) whose export command reaches a loopback HTTPS peer under the
// services' real names, through the test routing and a throwaway authority.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { v4 as uuidv4 } from "uuid";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execute, query } from "../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { startRecordingPeer, type RecordedRequest, type RecordingPeer } from "../shell/testing/recordingPeer.mjs";
import { makeTestCa } from "../shell/testing/testCa.mjs";
import { databaseHolds, insertUser } from "../shell/testing/testDb";
import { testRoutingEnv } from "../shell/testing/testRouting.mjs";
import {
  addAccountingConnection, deleteAccountingConnection, loadAccountingConnections, loadAccountingSyncStats, loadFailedExports, previewAccountingSync,
  syncAccountingConnection,
} from "./accountingSync";

const API_KEY = "wf-key-93c1d7a2b8e4f650";


async function addInvoice(userId: string, number: string, updatedAt: string, over: Record<string, string> = {}): Promise<string> {
  const id = uuidv4();
  const row = { id, user_id: userId, doc_type: "FV", doc_number: number, status: "issued", issue_date: "2026-03-02", total_net: 100, total_vat: 23, total_gross: 123, counterparty_name: "Klient", counterparty_nip: "1111111111", updated_at: updatedAt, ...over };
  const names = Object.keys(row);
  await execute(`INSERT INTO documents (${names.join(", ")}) VALUES (${names.map(() => "?").join(", ")})`, Object.values(row));
  return id;
}

const sentNumbers = (requests: RecordedRequest[]) => requests.map((r) => (JSON.parse(r.body) as { number: string }).number);

describe.skipIf(!hostAvailable())(`sync with the invoicing services (needs ${quorvaneBinary()})`, () => {
  let dir: string;
  let host: HeadlessHost;
  let peer: RecordingPeer;
  let nextId = 100;

  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), "quorvane-sync-"));
    const ca = makeTestCa(dir, ["api2.wfirma.pl", "*.fakturownia.pl"]);
    peer = await startRecordingPeer({ tls: ca, fallback: () => ({ body: { invoices: [{ invoice: { id: nextId++ } }] } }) });
    host = await startHeadlessHost({
      keyring: true,
      env: testRoutingEnv({ caFile: ca.caFile, routes: [["api2.wfirma.pl", 443, peer.port], ["acme.fakturownia.pl", 443, peer.port]] }),
    });
  });
  afterAll(async () => {
    await host?.stop();
    await peer?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it("sends every sales invoice oldest change first, then only what changed, as updates of the same invoices", async () => {
    const userId = await insertUser("sync-owner");
    const other = await insertUser("sync-other");
    const a = await addInvoice(userId, "FV/1", "2026-03-05T10:00:00.000Z");
    await addInvoice(userId, "FK/1", "2026-03-04 09:00:00", { doc_type: "FK" });
    await addInvoice(userId, "FV/2", "2026-03-05 09:59:59");
    await addInvoice(userId, "PZ/1", "2026-03-01 00:00:00", { doc_type: "PZ" });
    await addInvoice(userId, "FV/KSeF", "2026-03-01 00:00:00", { status: "received" });
    await addInvoice(other, "FV/their", "2026-03-01 00:00:00");
    expect(await addAccountingConnection(userId, "wfirma", `  {"api_key": "${API_KEY}"}  `)).toBe(true);
    expect(await addAccountingConnection(userId, "wfirma", "   ")).toBe(false);
    const [connection] = await loadAccountingConnections(userId);
    expect(databaseHolds(host.appData, API_KEY)).toBe(false);

    expect((await previewAccountingSync(userId, connection.id)).invoices.map((i) => i.docNumber)).toEqual(["FK/1", "FV/2", "FV/1"]);
    const before = peer.requests.length;
    expect(await syncAccountingConnection(userId, connection.id)).toEqual({ exported: 3, failed: 0, skipped: 0 });
    const first = peer.requests.slice(before);
    expect(sentNumbers(first)).toEqual(["FK/1", "FV/2", "FV/1"]);
    expect(first.map((r) => [r.method, r.path, r.headers.host, r.headers.authorization])).toEqual(Array(3).fill(["POST", "/invoices/add", "api2.wfirma.pl", `Bearer ${API_KEY}`]));
    expect(JSON.parse(first[2].body)).toEqual({ buyerName: "Klient", buyerNip: "1111111111", grossAmount: 123, issueDate: "2026-03-02", netAmount: 100, number: "FV/1", saleDate: null, vatAmount: 23 });

    const [row] = await query<{ id: string; external_id: string }>("SELECT id, external_id FROM accounting_exports WHERE invoice_id = ?", [a]);
    await execute("UPDATE documents SET total_gross = 124, updated_at = ? WHERE id = ?", [new Date(Date.now() + 5_000).toISOString(), a]);
    const again = peer.requests.length;
    expect(await syncAccountingConnection(userId, connection.id)).toEqual({ exported: 1, failed: 0, skipped: 0 });
    expect(peer.requests.slice(again).map((r) => r.path)).toEqual([`/invoices/edit/${row.external_id}`]);
    expect(await query("SELECT id, status FROM accounting_exports WHERE invoice_id = ?", [a])).toEqual([{ id: row.id, status: "exported" }]);
    expect(await loadAccountingSyncStats(userId)).toEqual({ connections: [{ platform: "wfirma", lastSync: expect.stringMatching(/^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d$/), exportedCount: 3, pendingCount: 0, errorCount: 0 }] });
  });

  it("keeps 500 characters of a failure, opens a new row for an invoice without an identifier, and sends next time what changed during a sync", async () => {
    const userId = await insertUser("sync-failures");
    const failing = await addInvoice(userId, "FV/10", "2026-03-01 08:00:00");
    const changing = await addInvoice(userId, "FV/11", "2026-03-01 09:00:00");
    await addAccountingConnection(userId, "fakturownia", '{"api_token": "ft-1", "domain": "acme"}');
    const [connection] = await loadAccountingConnections(userId);
    peer.answer("POST /invoices.json", [
      { status: 422, body: "E".repeat(600) },
      // While the second invoice is at the service, the user changes it; the sync then ends in a later second.
      async () => {
        const at = new Date();
        await execute("UPDATE documents SET notes = 'x', updated_at = ? WHERE id = ?", [at.toISOString(), changing]);
        await new Promise((resolve) => setTimeout(resolve, 1_050 - at.getMilliseconds()));
        return { body: { id: 77 } };
      },
      { body: { id: 78 } },
    ]);
    expect(await syncAccountingConnection(userId, connection.id)).toEqual({ exported: 1, failed: 1, skipped: 0 });
    const [failed] = await loadFailedExports(userId);
    expect(failed.doc_number).toBe("FV/10");
    expect(failed.error_message).toBe(`fakturownia HTTP 422: ${"E".repeat(600)}`.slice(0, 500));

    await execute("UPDATE documents SET updated_at = ? WHERE id = ?", [new Date(Date.now() + 2_000).toISOString(), failing]);
    const before = peer.requests.length;
    expect(await syncAccountingConnection(userId, connection.id)).toEqual({ exported: 2, failed: 0, skipped: 0 });
    const sent = peer.requests.slice(before);
    // The changed invoice goes as an update of its number at the service; the failed one again as new.
    expect(sent.map((r) => `${r.method} ${r.path}`).sort()).toEqual(["POST /invoices.json", "PUT /invoices/77.json"]);
    expect(await query("SELECT status FROM accounting_exports WHERE invoice_id = ? ORDER BY rowid", [failing])).toEqual([{ status: "failed" }, { status: "exported" }]);
  });

  it("deletes only the account's own connection, with every export row of its platform, and reads credentials stored in clear", async () => {
    const userId = await insertUser("sync-delete");
    const stranger = await insertUser("sync-stranger");
    await addInvoice(userId, "FV/20", "2026-03-01 08:00:00");
    await execute("INSERT INTO accounting_connections (id, user_id, platform, credentials_encrypted, status) VALUES ('legacy', ?, 'wfirma', ?, 'active')", [userId, `{"api_key": "plain-key"}`]);
    const before = peer.requests.length;
    expect(await syncAccountingConnection(userId, "legacy")).toMatchObject({ exported: 1 });
    expect(peer.requests[before].headers.authorization).toBe("Bearer plain-key");

    await expect(syncAccountingConnection(stranger, "legacy")).rejects.toThrow("Accounting connection not found: legacy");
    await deleteAccountingConnection(stranger, "legacy");
    expect(await loadAccountingConnections(userId)).toHaveLength(1);
    await deleteAccountingConnection(userId, "legacy");
    expect(await loadAccountingConnections(userId)).toEqual([]);
    expect(await query("SELECT id FROM accounting_exports WHERE user_id = ?", [userId])).toEqual([]);
  });

  it("lets only an account with the edit right on finance change connections or sync", async () => {
    const viewer = await insertUser("sync-viewer", "viewer");
    await expect(addAccountingConnection(viewer, "wfirma", '{"api_key": "k"}')).rejects.toThrow();
    expect(await query("SELECT id FROM accounting_connections WHERE user_id = ?", [viewer])).toEqual([]);
  });
});
