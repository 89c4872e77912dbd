// The e-invoicing client on a real host (private D-Bus with gnome-keyring,
// real database file) against a loopback stand-in of the service that
// validates every invoice against its published schema.
import { createServer } from "node:net";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { query } from "../shell/data/db";
import { getSecret } from "../shell/host/secret";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { databaseHolds, insertUser } from "../shell/testing/testDb";
import { saveCompanyInfo } from "./companyInfo";
import { createDocument } from "./documents";
import { ksefBackgroundWorkSettled, sendInvoiceToKsef, validateKsefToken } from "./ksefClient";
import { getKsefConfig, saveKsefConfig } from "./ksefConfig";
import { setKsefClock } from "./ksefRetry";
import { countQueuedKsefInvoices } from "./ksefStatus";
import { encryptKsefToken, ksefTokenPassphrase, KSEF_PASSPHRASE_SECRET } from "./ksefToken";
import { ksefRequestLimits } from "./ksefTransport";
import { manualClock, type ManualClock } from "./testing/nbpPeer";
import { ROUTES, startKsefPeer, useKsefBaseUrl, type KsefPeer } from "./testing/ksefPeer";
import { checkAgainstSchema, xmllintAvailable } from "./testing/ksefSchemas";

const TOKEN = "ksef-token-5f2a9c7e1b3d4068aa";
const SELLER_NIP = "5262840092";
const KSEF_NUMBER = /^5262840092-\d{8}-[0-9A-F]{6}-[0-9A-F]{6}-[0-9A-F]{2}$/;


async function closedPortUrl(): Promise<string> {
  const server = createServer();
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as { port: number };
  await new Promise<void>((resolve) => server.close(() => resolve()));
  return `http://127.0.0.1:${port}`;
}

async function account(options: { token?: string | null; passphrase?: string; enabled?: boolean } = {}): Promise<string> {
  const id = await insertUser(`ksef-${Math.random().toString(36).slice(2, 10)}`);
  await saveCompanyInfo(id, { company_name: "Druk 3D Sp. z o.o.", nip: SELLER_NIP, street: "ul. Długa 5", postal_code: "00-001", city: "Warszawa" });
  const token = options.token === undefined ? TOKEN : options.token;
  await saveKsefConfig(id, {
    enabled: options.enabled ?? true,
    nip: SELLER_NIP,
    schema_version: "FA(3)",
    encrypted_token: token === null ? "" : await encryptKsefToken(token, options.passphrase ?? (await ksefTokenPassphrase())),
  });
  return id;
}

async function invoice(accountId: string, description = "Figurka PLA"): Promise<string> {
  const doc = await createDocument(
    accountId,
    "FV",
    { counterparty_name: "Klient S.A.", counterparty_nip: "1111111111", counterparty_address: "ul. Krótka 1", counterparty_postal: "31-000", counterparty_city: "Kraków" },
    [{ description, quantity: 2, unit_net_price: 50, vat_rate: 23 }],
  );
  return doc.id as string;
}

const documentOf = (id: string) =>
  query<{ ksef_status: string; ksef_number: string | null; ksef_rejection_reason: string | null; ksef_retry_count: number; ksef_next_retry_at: string | null; ksef_accepted_at: string | null }>(
    "SELECT * FROM documents WHERE id = ?",
    [id],
  ).then((rows) => rows[0]);
const historyOf = (id: string) =>
  query<{ previous_status: string; new_status: string }>("SELECT previous_status, new_status FROM ksef_status_history WHERE document_id = ? ORDER BY rowid", [id]).then((rows) =>
    rows.map((r) => `${r.previous_status}→${r.new_status}`),
  );
const logOf = (id: string) =>
  query<{ attempt_number: number; http_status: number | null; response_body: string; success: number; error_classification: string | null }>(
    "SELECT attempt_number, http_status, response_body, success, error_classification FROM ksef_send_log WHERE document_id = ? ORDER BY rowid",
    [id],
  );

describe.skipIf(!hostAvailable() || !xmllintAvailable())(`sending invoices to the e-invoicing service (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let peer: KsefPeer;
  let clock: ManualClock;

  beforeAll(async () => {
    host = await startHeadlessHost({ keyring: true });
    peer = await startKsefPeer({ token: TOKEN, nip: SELLER_NIP });
  });
  afterAll(async () => {
    setKsefClock(null);
    await peer?.close();
    await host?.stop();
  });
  beforeEach(async () => {
    clock = manualClock(new Date("2026-03-10T09:00:00Z"));
    setKsefClock(clock);
    await useKsefBaseUrl("test", peer.baseUrl);
  });

  it("sends a valid invoice, records its way and stores the receipt, keeping the token out of the database and the address", async () => {
    const accountId = await account();
    const docId = await invoice(accountId);
    const result = await sendInvoiceToKsef(accountId, docId);
    expect(result).toEqual({ success: true, ksef_number: expect.stringMatching(KSEF_NUMBER) });
    const doc = await documentOf(docId);
    expect(doc).toMatchObject({ ksef_status: "accepted", ksef_number: (result as { ksef_number: string }).ksef_number, ksef_retry_count: 0, ksef_accepted_at: "2026-03-10 09:00:00" });
    expect(await historyOf(docId)).toEqual(["draft→sending", "sending→accepted"]);
    expect(await logOf(docId)).toEqual([{ attempt_number: 1, http_status: 200, response_body: expect.stringContaining('"referenceNumber"'), success: 1, error_classification: null }]);
    expect(await query("SELECT direction FROM ksef_xml WHERE document_id = ?", [docId])).toEqual([{ direction: "sent" }]);

    await ksefBackgroundWorkSettled();
    const [upo] = await query<{ upo_content: string; content_type: string }>("SELECT upo_content, content_type FROM ksef_upo WHERE document_id = ?", [docId]);
    expect(upo.content_type).toBe("application/xml");
    expect((await checkAgainstSchema(upo.upo_content, "UPO")).reason).toBe("- validates");
    expect(upo.upo_content).toContain(doc.ksef_number);

    expect(databaseHolds(host.appData, TOKEN)).toBe(false);
    expect(peer.recording.requests.every((r) => !r.url.includes(TOKEN))).toBe(true);
    expect(peer.recording.requestsTo(ROUTES.session).at(-1)!.headers.authorization).toBe(`Bearer ${TOKEN}`);
  });

  it("makes the token passphrase once, in the keyring only, in its fixed form", async () => {
    const passphrase = await getSecret(KSEF_PASSPHRASE_SECRET);
    expect(passphrase).toMatch(/^[a-z]{5}-[a-z]{5}-[a-z]{5}-[a-z]{5}$/);
    expect(await ksefTokenPassphrase()).toBe(passphrase);
    expect(databaseHolds(host.appData, passphrase!)).toBe(false);
  });

  it.each([
    ["the service refuses it (400)", [{ status: 400, body: { error: "bad" } }], "rejected", 1, 400, "KSeF API error: 400 Bad Request", "permanent", []],
    ["it stays unavailable (503 six times)", Array(6).fill({ status: 503 }), "error", 6, 503, "KSeF API error: 503 Service Unavailable", "transient", [30_000, 60_000, 120_000, 240_000, 480_000]],
  ])("ends the send when %s", async (_name, answers, status, attempt, http, message, kind, sleeps) => {
    const accountId = await account();
    const docId = await invoice(accountId);
    peer.script(ROUTES.send, answers);
    expect(await sendInvoiceToKsef(accountId, docId)).toEqual({ success: false, error: message, error_type: kind });
    expect(clock.sleeps).toEqual(sleeps);
    expect(await documentOf(docId)).toMatchObject({ ksef_status: status, ksef_next_retry_at: null, ksef_rejection_reason: status === "rejected" ? message : null });
    expect(await historyOf(docId)).toEqual(["draft→sending", `sending→${status}`]);
    expect(await logOf(docId)).toEqual([{ attempt_number: attempt, http_status: http, response_body: message, success: 0, error_classification: kind }]);
  });

  it("is refused before sending, naming the field, when a line text is too long for the schema", async () => {
    const accountId = await account();
    const docId = await invoice(accountId, "x".repeat(600));
    const sent = peer.recording.requestsTo(ROUTES.send).length;
    const result = await sendInvoiceToKsef(accountId, docId);
    expect(result).toMatchObject({ success: false, error_type: "validation", error: expect.stringMatching(/^items: Pozycja 1: opis \(P_7\) ma 600 znaków, a schemat dopuszcza najwyżej (256|512)$/) });
    expect((await documentOf(docId)).ksef_status).toBe("rejected");
    expect(peer.recording.requestsTo(ROUTES.send)).toHaveLength(sent);
  });

  it.each([
    ["a request that times out", { hang: true }],
    ["a 2xx reply that is not JSON", { status: 200, body: "<html>ok</html>" }],
    ["too many requests", { status: 429 }],
  ])("retries %s and then succeeds", async (_name, answer) => {
    const accountId = await account();
    const docId = await invoice(accountId);
    peer.script(ROUTES.send, [answer]);
    // Only the hung request needs a short limit; the answered retry keeps room for a loaded machine.
    if ("hang" in answer) ksefRequestLimits.sendMs = 3_000;
    try {
      expect(await sendInvoiceToKsef(accountId, docId)).toMatchObject({ success: true });
    } finally {
      ksefRequestLimits.sendMs = 60_000;
    }
    expect(clock.sleeps).toEqual([30_000]);
    expect(await logOf(docId)).toMatchObject([{ attempt_number: 2, success: 1 }]);
  });

  it("queues an invoice while the service is unreachable, once however often it is sent, and clears it when sent", async () => {
    const accountId = await account();
    const docId = await invoice(accountId);
    await useKsefBaseUrl("test", await closedPortUrl());
    for (let i = 0; i < 2; i += 1) {
      expect(await sendInvoiceToKsef(accountId, docId)).toEqual({ success: false, error: "Brak połączenia — faktura dodana do kolejki", error_type: "transient" });
    }
    expect(await countQueuedKsefInvoices(accountId)).toBe(1);
    expect((await documentOf(docId)).ksef_status).toBe("queued");
    expect(await logOf(docId)).toEqual(Array(2).fill({ attempt_number: 1, http_status: null, response_body: "Offline — queued", success: 0, error_classification: null }));

    // An account without a working configuration queues nothing, reachable or not.
    const disabled = await account({ enabled: false });
    const theirs = await invoice(disabled);
    expect(await sendInvoiceToKsef(disabled, theirs)).toEqual({ success: false, error: "KSeF nie jest skonfigurowany", error_type: "permanent" });
    expect([(await documentOf(theirs)).ksef_status, await countQueuedKsefInvoices(disabled)]).toEqual(["draft", 0]);

    await useKsefBaseUrl("test", peer.baseUrl);
    expect(await sendInvoiceToKsef(accountId, docId)).toMatchObject({ success: true });
    expect(await countQueuedKsefInvoices(accountId)).toBe(0);
    expect(await historyOf(docId)).toEqual(["draft→queued", "queued→queued", "queued→sending", "sending→accepted"]);
  });

  it.each([
    ["a token sealed under another passphrase", { passphrase: "aaaaa-bbbbb-ccccc-ddddd" }, "Nie można odszyfrować tokenu KSeF", "permanent", "draft"],
    ["a token the service does not know", { token: "wrong-token" }, "KSeF API error: 401 Unauthorized", "transient", "error"],
    ["a disabled configuration", { enabled: false }, "KSeF nie jest skonfigurowany", "permanent", "draft"],
  ])("does not send with %s", async (_name, options, error, kind, status) => {
    const accountId = await account(options);
    const docId = await invoice(accountId);
    const sends = peer.recording.requestsTo(ROUTES.send).length;
    expect(await sendInvoiceToKsef(accountId, docId)).toEqual({ success: false, error, error_type: kind });
    expect((await documentOf(docId)).ksef_status).toBe(status);
    expect(peer.recording.requestsTo(ROUTES.send).length).toBe(sends);
  });

  it("uses only the sending account's configuration and documents", async () => {
    const configured = await account();
    const other = await insertUser(`ksef-other-${Date.now()}`);
    await saveCompanyInfo(other, { company_name: "Inna", nip: "1111111111", street: "ul. B 2" });
    const theirs = await invoice(other);
    const sessions = peer.recording.requestsTo(ROUTES.session).length;
    expect(await sendInvoiceToKsef(other, theirs)).toEqual({ success: false, error: "KSeF nie jest skonfigurowany", error_type: "permanent" });
    expect(peer.recording.requestsTo(ROUTES.session).length).toBe(sessions);
    expect(await getKsefConfig(other)).toBeNull();
    expect(await sendInvoiceToKsef(other, await invoice(configured))).toEqual({ success: false, error: "Dokument nie znaleziony", error_type: "permanent" });
  });

  it("never sends an accepted invoice a second time", async () => {
    const accountId = await account();
    const docId = await invoice(accountId);
    await sendInvoiceToKsef(accountId, docId);
    const sends = peer.accepted.length;
    expect(await sendInvoiceToKsef(accountId, docId)).toMatchObject({ success: false, error_type: "permanent" });
    expect(peer.accepted.length).toBe(sends);
  });

  it("opens a session for every send, so sessions the service has ended do not matter", async () => {
    const accountId = await account();
    const first = await invoice(accountId);
    expect(await sendInvoiceToKsef(accountId, first)).toMatchObject({ success: true });
    peer.expireSessions();
    const sessions = peer.recording.requestsTo(ROUTES.session).length;
    expect(await sendInvoiceToKsef(accountId, await invoice(accountId))).toMatchObject({ success: true });
    expect(peer.recording.requestsTo(ROUTES.session).length).toBeGreaterThan(sessions);
  });

  it("checks a token with the wizard's tax number", async () => {
    expect(await validateKsefToken(TOKEN, "test", SELLER_NIP)).toEqual({ valid: true, expires_at: expect.any(String) });
    expect(await validateKsefToken(TOKEN, "test", "1111111111")).toEqual({ valid: false, error: "KSeF API error: 401 Unauthorized" });
    expect(await validateKsefToken("nope", "test", SELLER_NIP)).toEqual({ valid: false, error: "KSeF API error: 401 Unauthorized" });
  });
});
