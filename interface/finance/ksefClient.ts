// Sending an account's sales invoice to the national e-invoicing service:
// build and check the e-invoice, queue it while the service is unreachable,
// otherwise send it with retries, record every step, and fetch the receipt.
// Only the account's own configuration and token are ever used.
import { v4 as uuidv4 } from "uuid";
import { execute, query, transaction, type Row } from "../shell/data/db";
import { fetch as hostFetch } from "../shell/host/http";
import { getCompanyInfo } from "./companyInfo";
import { getKsefConfig, ksefBaseUrl, type KsefConfig } from "./ksefConfig";
import { linesBeforeCorrection } from "./correctionState";
import { buildKsefInvoiceXml, validateKsefXml, type KsefCorrectedInvoice, type KsefDocumentInput, type KsefLineInput } from "./ksefXml";
import { enqueueKsefInvoice, ksefLogStatement, ksefNow, ksefStatusStatements, ksefXmlStatement, logKsefAttempt, setKsefStatus } from "./ksefRecords";
import { classifyKsefError, ksefClock, KsefRetryExhausted, statusOf, withKsefRetry } from "./ksefRetry";
import { decryptKsefToken, ksefTokenPassphrase } from "./ksefToken";
import { getKsefUpo, openKsefSession, postKsefInvoice } from "./ksefTransport";

export type KsefErrorType = "permanent" | "transient" | "validation";
export type KsefSendResult = { success: true; ksef_number: string } | { success: false; error: string; error_type: KsefErrorType };

const REACHABILITY_LIMIT_MS = 5_000;
const MAX_REASON = 1_000;

const failed = (error: string, error_type: KsefErrorType): KsefSendResult => ({ success: false, error, error_type });
const messageOf = (error: unknown) => (error instanceof KsefRetryExhausted ? error.message : error instanceof Error ? error.message : String(error));

/** True when the account's service environment answers at all, whatever its status. */
export async function isKsefReachable(accountId: string): Promise<boolean> {
  let baseUrl: string;
  try {
    const config = await getKsefConfig(accountId);
    baseUrl = await ksefBaseUrl(config?.enabled === 1 ? config.environment : "test");
  } catch {
    baseUrl = await ksefBaseUrl("test");
  }
  try {
    await hostFetch(baseUrl, { method: "HEAD", timeoutMs: REACHABILITY_LIMIT_MS });
    return true;
  } catch {
    return false;
  }
}

/** Opens a session with the token, as the set-up wizard checks it before storing it. */
export async function validateKsefToken(token: string, environment: string, nip: string): Promise<{ valid: true; expires_at: string } | { valid: false; error: string }> {
  try {
    const session = await openKsefSession(await ksefBaseUrl(environment), token, nip);
    return { valid: true, expires_at: session.expiresAt };
  } catch (error) {
    return { valid: false, error: messageOf(error) };
  }
}

/** The stored token in clear, or empty text when none is stored (certificate sign-in). */
async function tokenOf(config: KsefConfig): Promise<string> {
  if (!config.encrypted_token) return "";
  return decryptKsefToken(config.encrypted_token, await ksefTokenPassphrase());
}

type DocumentRow = KsefDocumentInput & Row & { id: string; user_id: string; ksef_status: string; ksef_number: string | null; original_invoice_id: string | null };

/**
 * What the e-invoice of the account's document is made of: its lines and the seller, and for a
 * correction the invoice it corrects and the lines of the state it changes.
 */
export async function ksefInvoiceParts(accountId: string, document: { id: string; doc_type?: string | null; original_invoice_id?: string | null }) {
  const lines = await query<KsefLineInput & Row>(
    "SELECT description, unit, quantity, unit_net_price, net_amount, vat_amount, vat_rate FROM document_items WHERE document_id = ? ORDER BY position, rowid",
    [document.id],
  );
  const seller = await getCompanyInfo(accountId);
  const invoiceId = document.doc_type === "FK" ? document.original_invoice_id : null;
  const [original] = invoiceId
    ? await query<KsefCorrectedInvoice & Row>("SELECT doc_number, issue_date, ksef_number FROM documents WHERE id = ? AND user_id = ?", [invoiceId, accountId])
    : [];
  const linesBefore = invoiceId ? await linesBeforeCorrection(accountId, invoiceId, document.id) : null;
  return { lines, seller, original: original ?? null, linesBefore };
}

export async function sendInvoiceToKsef(accountId: string, documentId: string): Promise<KsefSendResult> {
  const [document] = await query<DocumentRow>("SELECT * FROM documents WHERE id = ? AND user_id = ?", [documentId, accountId]);
  if (!document) return failed("Dokument nie znaleziony", "permanent");
  // A second send of an accepted (or travelling) invoice would make a second invoice at the service.
  if (document.ksef_status === "accepted" || document.ksef_status === "sending") {
    return failed("Faktura jest już wysłana do KSeF", "permanent");
  }
  const config = await getKsefConfig(accountId);
  // Checked before anything is built or queued: without a configuration the document stays as it is.
  if (!config || config.enabled !== 1) return failed("KSeF nie jest skonfigurowany", "permanent");
  const { lines, seller, original, linesBefore } = await ksefInvoiceParts(accountId, document);
  if (!seller) return failed("Brak danych firmy (sprzedawcy)", "permanent");
  const built = buildKsefInvoiceXml(document, lines, seller, config.schema_version || "FA(2)", { now: ksefClock().now(), original, linesBefore });
  if (!built.success) {
    await setKsefStatus(documentId, "rejected");
    return failed(built.errors.map((e) => `${e.field}: ${e.message}`).join("; "), "validation");
  }
  const check = validateKsefXml(built.xml);
  if (!check.valid) {
    await setKsefStatus(documentId, "rejected");
    return failed(check.errors.map((e) => e.message).join("; ").slice(0, MAX_REASON), "validation");
  }
  if (!(await isKsefReachable(accountId))) {
    await enqueueKsefInvoice(documentId, built.xml);
    await logKsefAttempt(documentId, { attempt: 1, httpStatus: null, body: "Offline — queued", success: false, classification: null });
    return failed("Brak połączenia — faktura dodana do kolejki", "transient");
  }
  return transmitKsefInvoice(accountId, documentId, built.xml);
}

// Only after the document was found in the account: it is not checked again here.
async function transmitKsefInvoice(accountId: string, documentId: string, xml: string): Promise<KsefSendResult> {
  const config = await getKsefConfig(accountId);
  if (!config || config.enabled !== 1) return failed("KSeF nie jest skonfigurowany", "permanent");
  let token: string;
  try {
    token = await tokenOf(config);
  } catch {
    return failed("Nie można odszyfrować tokenu KSeF", "permanent");
  }
  const baseUrl = await ksefBaseUrl(config.environment);
  let sessionToken: string;
  try {
    sessionToken = (await openKsefSession(baseUrl, token, config.nip)).sessionToken;
  } catch (error) {
    await transaction([
      ...ksefStatusStatements(documentId, "error"),
      ksefLogStatement(documentId, { attempt: 1, httpStatus: statusOf(error), body: messageOf(error), success: false, classification: "transient" }),
    ]);
    return failed(messageOf(error), "transient");
  }
  await transaction([...ksefStatusStatements(documentId, "sending"), ksefXmlStatement(documentId, "sent", xml)]);

  try {
    const { value: reply, attempts } = await withKsefRetry(
      () => postKsefInvoice(baseUrl, sessionToken, xml),
      undefined,
      async (n, delay) => {
        await execute("UPDATE documents SET ksef_retry_count = ?, ksef_next_retry_at = ? WHERE id = ?", [n, ksefNow(delay), documentId]);
      },
    );
    const now = ksefNow();
    await transaction([
      ...ksefStatusStatements(documentId, "accepted", {
        ksef_number: reply.referenceNumber, ksef_accepted_at: now, ksef_sent_at: now, ksef_retry_count: 0, ksef_next_retry_at: null,
      }),
      ksefLogStatement(documentId, { attempt: attempts, httpStatus: 200, body: JSON.stringify(reply), success: true, classification: null }),
      // The invoice is at the service now: it no longer waits in the queue.
      { sql: "DELETE FROM ksef_queue WHERE document_id = ?", params: [documentId] },
    ]);
    track(fetchKsefUpo(accountId, documentId));
    return { success: true, ksef_number: reply.referenceNumber };
  } catch (error) {
    const cause = error instanceof KsefRetryExhausted ? error.cause : error;
    const attempts = error instanceof KsefRetryExhausted ? error.attempts : 1;
    const kind = classifyKsefError(cause);
    const message = messageOf(error);
    const entry = ksefLogStatement(documentId, { attempt: attempts, httpStatus: statusOf(cause), body: message, success: false, classification: kind });
    if (kind === "permanent") {
      await transaction([...ksefStatusStatements(documentId, "rejected", { ksef_rejection_reason: message.slice(0, MAX_REASON) }), entry]);
    } else {
      await transaction([...ksefStatusStatements(documentId, "error", { ksef_next_retry_at: null }), entry]);
    }
    return failed(message, kind);
  }
}

/** Downloads and stores the receipt of an accepted invoice; false on any failure. */
export async function fetchKsefUpo(accountId: string, documentId: string): Promise<boolean> {
  try {
    const [document] = await query<{ ksef_number: string | null }>("SELECT ksef_number FROM documents WHERE id = ? AND user_id = ?", [documentId, accountId]);
    const config = await getKsefConfig(accountId);
    if (!document?.ksef_number || !config || config.enabled !== 1) return false;
    const baseUrl = await ksefBaseUrl(config.environment);
    const session = await openKsefSession(baseUrl, await tokenOf(config), config.nip);
    const upo = await getKsefUpo(baseUrl, session.sessionToken, document.ksef_number);
    const now = ksefNow();
    await execute(
      "INSERT INTO ksef_upo (id, document_id, upo_content, content_type, received_at, created_at) VALUES (?, ?, ?, ?, ?, ?)",
      [uuidv4(), documentId, upo.content, upo.contentType || "application/xml", now, now],
    );
    return true;
  } catch {
    return false;
  }
}

// Receipts are fetched after the send has returned; these are the ones still under way.
const pending = new Set<Promise<unknown>>();
function track(work: Promise<unknown>): void {
  pending.add(work);
  void work.finally(() => pending.delete(work));
}

/** Resolves when every receipt download started so far has ended. */
export async function ksefBackgroundWorkSettled(): Promise<void> {
  while (pending.size > 0) await Promise.allSettled([...pending]);
}
