// Importing received e-invoices on a real host against the loopback service.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execute, query } from "../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { saveKsefConfig } from "./ksefConfig";
import { syncReceivedInvoices } from "./ksefImport";
import { buildKsefInvoiceXml } from "./ksefXml";
import { encryptKsefToken, ksefTokenPassphrase } from "./ksefToken";
import { startKsefPeer, useKsefBaseUrl, type KsefPeer } from "./testing/ksefPeer";

const TOKEN = "ksef-import-token-0c7d";
const OUR_NIP = "5262840092";
const SUPPLIER = { nip: "1111111111", company_name: "Filamenty & Spółka", street: "ul. Hutnicza 3", postal_code: "40-001", city: "Katowice" };

/** An invoice a supplier sent us, as the supplier's program would write it. */
function supplierInvoice(number: string, rates: number[]): string {
  const lines = rates.map((rate, i) => ({
    description: `Szpula ${i + 1}`, unit: "szt.", quantity: 1, unit_net_price: 10, net_amount: 10, vat_amount: rate > 0 ? (10 * rate) / 100 : 0, vat_rate: rate,
  }));
  const vat = lines.reduce((sum, l) => sum + l.vat_amount, 0);
  const built = buildKsefInvoiceXml(
    {
      doc_number: number, issue_date: "2026-03-02", sale_date: "2026-03-01", due_date: "2026-03-16", counterparty_name: "Druk 3D",
      counterparty_nip: OUR_NIP, counterparty_address: "ul. Długa 5", total_net: 10 * rates.length, total_vat: vat, total_gross: 10 * rates.length + vat,
      notes: "Dziękujemy",
    },
    lines,
    SUPPLIER,
    "FA(3)",
    { now: new Date(2026, 2, 2, 8, 0), exemption: { element: "P_19A", text: "art. 43 ust. 1 pkt 2 ustawy o VAT" } },
  );
  if (!built.success) throw new Error(JSON.stringify(built.errors));
  return built.xml;
}

describe.skipIf(!hostAvailable())(`importing received e-invoices (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let peer: KsefPeer;
  let accountId: string;

  beforeAll(async () => {
    host = await startHeadlessHost({ keyring: true });
    peer = await startKsefPeer({ token: TOKEN, nip: OUR_NIP });
    await useKsefBaseUrl("test", peer.baseUrl);
    accountId = await insertUser("ksef-buyer");
    await saveKsefConfig(accountId, { enabled: true, nip: OUR_NIP, encrypted_token: await encryptKsefToken(TOKEN, await ksefTokenPassphrase()) });
  });
  afterAll(async () => {
    await peer?.close();
    await host?.stop();
  });

  it("books new invoices with the seller as counterparty, skips the account's own duplicates and counts what it cannot read", async () => {
    const good = peer.receive(OUR_NIP, "2026-03-02", supplierInvoice("FS/7/2026", [23, 0, -1, 8]).replace("<P_12>8</P_12>", ""));
    const known = peer.receive(OUR_NIP, "2026-03-03", supplierInvoice("FS/8/2026", [23]));
    const noFa = peer.receive(OUR_NIP, "2026-03-04", supplierInvoice("FS/9/2026", [23]).replace(/<Fa>.*<\/Fa>/, ""));
    const oddRate = peer.receive(OUR_NIP, "2026-03-05", supplierInvoice("FS/10/2026", [23, 23]).replace(/<P_12>23<\/P_12>(?!.*<P_12>)/, "<P_12>oo</P_12>"));
    const elsewhere = peer.receive(OUR_NIP, "2026-03-06", supplierInvoice("FS/11/2026", [5]));
    peer.receive(OUR_NIP, "2026-04-20", supplierInvoice("FS/12/2026", [23]));
    peer.receive("1111111111", "2026-03-06", supplierInvoice("FS/13/2026", [23]));
    await execute("INSERT INTO documents (id, user_id, doc_type, doc_number, ksef_number) VALUES ('known-1', ?, 'FV', 'X', ?)", [accountId, known]);
    const other = await insertUser("ksef-someone-else");
    await execute("INSERT INTO documents (id, user_id, doc_type, doc_number, ksef_number) VALUES ('theirs-1', ?, 'FV', 'Y', ?)", [other, elsewhere]);

    expect(await syncReceivedInvoices(accountId, "2026-03-01", "2026-03-31")).toEqual({ downloaded: 2, skipped: 1, failed: 2, failed_ksef_numbers: [noFa, oddRate] });

    const docs = await query<Record<string, unknown>>(
      "SELECT id, doc_number, status, ksef_status, ksef_number, counterparty_name, counterparty_nip, counterparty_address, counterparty_postal, counterparty_city, total_net, total_vat, total_gross, issue_date, sale_date, due_date, notes FROM documents WHERE user_id = ? AND status = 'received' ORDER BY doc_number",
      [accountId],
    );
    expect(docs.map((d) => d.ksef_number)).toEqual([elsewhere, good]);
    expect(docs[1]).toMatchObject({
      doc_number: "FS/7/2026", ksef_status: "accepted", counterparty_name: "Filamenty & Spółka", counterparty_nip: "1111111111",
      counterparty_address: "ul. Hutnicza 3", counterparty_postal: "40-001", counterparty_city: "Katowice",
      total_net: 40, total_vat: 3.1, total_gross: 43.1, issue_date: "2026-03-02", sale_date: "2026-03-01", due_date: "2026-03-16", notes: "Dziękujemy",
    });
    const items = await query<{ vat_rate: number; description: string }>("SELECT vat_rate, description FROM document_items WHERE document_id = ? ORDER BY position", [docs[1].id as string]);
    expect(items.map((i) => i.vat_rate)).toEqual([23, 0, -1, 23]);
    expect(await query("SELECT direction FROM ksef_xml WHERE document_id = ?", [docs[1].id as string])).toEqual([{ direction: "received" }]);
    // Nothing of a refused invoice was kept.
    expect(await query("SELECT id FROM documents WHERE ksef_number IN (?, ?)", [noFa, oddRate])).toEqual([]);

    expect(await syncReceivedInvoices(accountId, "2026-03-01", "2026-03-31")).toMatchObject({ downloaded: 0, skipped: 3, failed: 2 });
  });

  it("gives nothing for an over-long range or an account without its own configuration", async () => {
    const zero = { downloaded: 0, skipped: 0, failed: 0, failed_ksef_numbers: [] };
    const queries = peer.recording.requests.length;
    expect(await syncReceivedInvoices(accountId, "2026-03-01", "2026-04-01")).toEqual(zero);
    expect(await syncReceivedInvoices(await insertUser("ksef-unconfigured"), "2026-03-01", "2026-03-31")).toEqual(zero);
    // The over-long range opened a session but asked for no invoices; the other account asked nothing.
    expect(peer.recording.requests.slice(queries).map((r) => r.path)).toEqual(["/api/online/Session/InitSigned"]);
  });
});
