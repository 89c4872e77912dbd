// Importing the invoices an account received through the e-invoicing
// service. A received invoice's seller is the party the account deals with,
// so the seller becomes the document's counterparty. Each invoice is stored
// with its lines and XML in one transaction; one that cannot be booked is
// counted failed and never stored in part.
import { v4 as uuidv4 } from "uuid";
import { query, transaction, type TransactionStatement } from "../shell/data/db";
import { getKsefConfig, ksefBaseUrl } from "./ksefConfig";
import { parseKsefInvoiceXml, type ParsedKsefDocument, type ParsedKsefLine } from "./ksefXml";
import { ksefNow, ksefXmlStatement } from "./ksefRecords";
import { decryptKsefToken, ksefTokenPassphrase } from "./ksefToken";
import { openKsefSession, queryKsefInvoices, type KsefReceivedInvoice } from "./ksefTransport";

export interface KsefSyncResult {
  downloaded: number;
  skipped: number;
  failed: number;
  failed_ksef_numbers: string[];
}

/** A line without a rate is taken at the standard rate. */
const DEFAULT_RATE = 23;

function documentStatements(accountId: string, ksefNumber: string, xml: string, document: ParsedKsefDocument, items: ParsedKsefLine[]): TransactionStatement[] {
  const id = uuidv4();
  const now = ksefNow();
  const statements: TransactionStatement[] = [
    {
      sql: `INSERT INTO documents (id, user_id, doc_type, doc_number, status, issue_date, sale_date, due_date, payment_method,
              counterparty_name, counterparty_nip, counterparty_address, counterparty_city, counterparty_postal,
              total_net, total_vat, total_gross, notes, ksef_number, ksef_status, ksef_accepted_at, created_at, updated_at)
            VALUES (?, ?, 'FV', ?, 'received', ?, ?, ?, 'transfer', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'accepted', ?, ?, ?)`,
      params: [
        id, accountId, document.doc_number || `KSeF-${ksefNumber}`, document.issue_date, document.sale_date, document.due_date,
        document._seller_name, document._seller_nip, document._seller_address, document._seller_city, document._seller_postal,
        document.total_net, document.total_vat, document.total_gross, document.notes, ksefNumber, now, now, now,
      ],
    },
  ];
  items.forEach((item, index) =>
    statements.push({
      sql: `INSERT INTO document_items (id, document_id, position, description, quantity, unit, unit_net_price, vat_rate, net_amount, vat_amount, gross_amount)
            VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`,
      params: [
        uuidv4(), id, item.position ?? index + 1, item.description, item.quantity, item.unit, item.unit_net_price,
        item.vat_rate ?? DEFAULT_RATE, item.net_amount, item.vat_amount, item.gross_amount,
      ],
    }),
  );
  statements.push(ksefXmlStatement(id, "received", xml));
  return statements;
}

async function download(accountId: string, from: string, to: string): Promise<KsefReceivedInvoice[] | null> {
  try {
    const config = await getKsefConfig(accountId);
    if (!config || config.enabled !== 1) return null;
    const token = config.encrypted_token ? await decryptKsefToken(config.encrypted_token, await ksefTokenPassphrase()) : "";
    const baseUrl = await ksefBaseUrl(config.environment);
    const session = await openKsefSession(baseUrl, token, config.nip);
    return await queryKsefInvoices(baseUrl, session.sessionToken, config.nip, from, to);
  } catch {
    return null;
  }
}

/** Downloads the account's received invoices of the range; never fails, problems are counted. */
export async function syncReceivedInvoices(accountId: string, from: string, to: string): Promise<KsefSyncResult> {
  const result: KsefSyncResult = { downloaded: 0, skipped: 0, failed: 0, failed_ksef_numbers: [] };
  const invoices = await download(accountId, from, to);
  if (!invoices) return result;
  const fail = (ksefNumber: string) => {
    result.failed += 1;
    result.failed_ksef_numbers.push(ksefNumber);
  };
  for (const invoice of invoices) {
    try {
      const known = await query("SELECT 1 FROM documents WHERE user_id = ? AND ksef_number = ? LIMIT 1", [accountId, invoice.ksefNumber]);
      if (known.length > 0) {
        result.skipped += 1;
        continue;
      }
      const parsed = parseKsefInvoiceXml(invoice.xml);
      if (!parsed.success) {
        fail(invoice.ksefNumber);
        continue;
      }
      await transaction(documentStatements(accountId, invoice.ksefNumber, invoice.xml, parsed.document, parsed.items));
      result.downloaded += 1;
    } catch (error) {
      console.warn("[ksefImport] received invoice not stored:", invoice.ksefNumber, error instanceof Error ? error.message : error);
      fail(invoice.ksefNumber);
    }
  }
  return result;
}
