// What the e-invoicing client writes beside a document: its status with the
// history of changes, the XML sent or received, the send log and the queue.
import { v4 as uuidv4 } from "uuid";
import { execute, transaction, type TransactionStatement } from "../shell/data/db";
import { ksefClock } from "./ksefRetry";

export type KsefStatus = "draft" | "queued" | "sending" | "accepted" | "rejected" | "error";

const MAX_LOG_BODY = 5_000;

/** Now as the service's records keep it: UTC "YYYY-MM-DD HH:MM:SS". */
export function ksefNow(offsetMs = 0): string {
  return new Date(ksefClock().now().getTime() + offsetMs).toISOString().slice(0, 19).replace("T", " ");
}

/**
 * The statements that set a document's status and record the change; the
 * previous status is read by the same transaction, so no change goes unrecorded.
 */
export function ksefStatusStatements(documentId: string, status: KsefStatus, columns: Record<string, string | number | null> = {}): TransactionStatement[] {
  const names = Object.keys(columns);
  return [
    {
      sql: `INSERT INTO ksef_status_history (id, document_id, previous_status, new_status, changed_at)
            SELECT ?, id, ksef_status, ?, ? FROM documents WHERE id = ?`,
      params: [uuidv4(), status, ksefNow(), documentId],
    },
    {
      sql: `UPDATE documents SET ksef_status = ?, ${names.map((n) => `${n} = ?, `).join("")}updated_at = ? WHERE id = ?`,
      params: [status, ...names.map((n) => columns[n]), new Date(ksefClock().now()).toISOString(), documentId],
    },
  ];
}

export async function setKsefStatus(documentId: string, status: KsefStatus, columns: Record<string, string | number | null> = {}): Promise<void> {
  await transaction(ksefStatusStatements(documentId, status, columns));
}

export interface KsefAttempt {
  attempt: number;
  httpStatus: number | null;
  body: string;
  success: boolean;
  classification: "transient" | "permanent" | null;
}

export function ksefLogStatement(documentId: string, entry: KsefAttempt): TransactionStatement {
  return {
    sql: `INSERT INTO ksef_send_log (id, document_id, attempt_number, timestamp, http_status, response_body, success, error_classification)
          VALUES (?, ?, ?, ?, ?, ?, ?, ?)`,
    params: [uuidv4(), documentId, entry.attempt, ksefNow(), entry.httpStatus, entry.body.slice(0, MAX_LOG_BODY), entry.success ? 1 : 0, entry.classification],
  };
}

export async function logKsefAttempt(documentId: string, entry: KsefAttempt): Promise<void> {
  const { sql, params } = ksefLogStatement(documentId, entry);
  await execute(sql, params);
}

export function ksefXmlStatement(documentId: string, direction: "sent" | "received", xml: string): TransactionStatement {
  return {
    sql: "INSERT INTO ksef_xml (id, document_id, direction, xml_content, created_at) VALUES (?, ?, ?, ?, ?)",
    params: [uuidv4(), documentId, direction, xml, ksefNow()],
  };
}

/** Queues (or queues again, replacing its row) an invoice that could not be sent for lack of a connection. */
export async function enqueueKsefInvoice(documentId: string, xml: string): Promise<void> {
  await transaction([
    {
      sql: `INSERT INTO ksef_queue (id, document_id, xml_content, queued_at, retry_count, next_retry_at) VALUES (?, ?, ?, ?, 0, NULL)
            ON CONFLICT (document_id) DO UPDATE SET id = excluded.id, xml_content = excluded.xml_content,
              queued_at = excluded.queued_at, retry_count = 0, next_retry_at = NULL`,
      params: [uuidv4(), documentId, xml, ksefNow()],
    },
    ...ksefStatusStatements(documentId, "queued"),
  ]);
}
