// The address book: every write of the contacts page, scoped to one account (its reads are in contactsList.ts).
import { v4 as uuidv4 } from "uuid";
import { execute, query, transaction } from "../shell/data/db";
import { saveEditedRow, type ColumnLabel } from "../shell/data/editedRow";
import { logAuditBulk } from "../shell/audit/auditLog";
import { requireModuleLevel } from "../shell/permissions/permissions";
import type { BulkResult } from "../shell/components/bulkResult";
import { runForEach } from "./bulkRun";
import { taxNumberValid } from "../finance/nip";
import { SalesInputError } from "./salesInput";
import { textOrNull } from "../shell/input";

export const CONTACT_TYPES = ["customer", "supplier", "partner", "other"] as const;

export interface ContactRow {
  id: string;
  user_id: string;
  type: string;
  company_name: string | null;
  contact_name: string | null;
  email: string | null;
  phone: string | null;
  nip: string | null;
  street: string | null;
  postal_code: string | null;
  city: string | null;
  country: string | null;
  tags: string | null;
  source: string | null;
  total_orders: number;
  total_revenue: number;
  last_order_at: string | null;
  notes: string | null;
  created_at: string;
  updated_at: string;
  [column: string]: unknown;
}

export interface ContactForm {
  type: string;
  company_name: string;
  contact_name: string;
  email: string;
  phone: string;
  nip: string;
  street: string;
  postal_code: string;
  city: string;
  source: string;
  tags: string;
  notes: string;
}

export const NEW_CONTACT_FORM: ContactForm = {
  type: "customer", company_name: "", contact_name: "", email: "", phone: "", nip: "", street: "", postal_code: "", city: "",
  source: "", tags: "", notes: "",
};

/** The form filled from a stored contact. */
export function contactFormOf(row: ContactRow): ContactForm {
  return {
    type: row.type || "customer", company_name: row.company_name ?? "", contact_name: row.contact_name ?? "",
    email: row.email ?? "", phone: row.phone ?? "", nip: row.nip ?? "", street: row.street ?? "",
    postal_code: row.postal_code ?? "", city: row.city ?? "",
    source: row.source ?? "", tags: row.tags ?? "", notes: row.notes ?? "",
  };
}

export interface ContactScore {
  tier: string;
  score: number;
}

const EMAIL = /^[^\s@]+@[^\s@]+$/;

function checkForm(form: ContactForm): void {
  if (!form.company_name.trim() && !form.contact_name.trim()) throw new SalesInputError("contacts.errors.nameRequired", "company_name");
  if (!(CONTACT_TYPES as readonly string[]).includes(form.type)) throw new SalesInputError("contacts.errors.typeInvalid", "type");
  const email = form.email.trim();
  if (email && !EMAIL.test(email)) throw new SalesInputError("contacts.errors.emailInvalid", "email");
  // The number goes onto the invoices issued to this contact.
  if (!taxNumberValid(form.nip)) throw new SalesInputError("contacts.errors.nipInvalid", "nip");
}

/**
 * Saves the form over the edited contact or as a new one; gives its id.
 * Country has no field: an edit keeps it, a new contact gets "Polska".
 */
// The columns the contact form writes, in the order of its values, and the words that name them.
const CONTACT_COLUMNS = ["type", "company_name", "contact_name", "email", "phone", "nip", "street", "postal_code", "city", "tags", "source", "notes"] as const;
const CONTACT_LABELS: Record<string, ColumnLabel> = {
  type: { label: "contacts.type", value: (v) => `contacts.type_${String(v)}` }, company_name: "contacts.companyName",
  contact_name: "contacts.contactName", email: "contacts.email", phone: "contacts.phone", nip: "contacts.nip", street: "documents.street",
  postal_code: "documents.postalCode", city: "documents.city", tags: "contacts.tags", source: "contacts.source", notes: "common.notes",
};

export async function saveContact(accountId: string, editing: ContactRow | null, form: ContactForm, now: Date = new Date()): Promise<string> {
  checkForm(form);
  await requireModuleLevel(accountId, "contacts", "edit");
  const fields = [
    form.type, textOrNull(form.company_name), textOrNull(form.contact_name), textOrNull(form.email), textOrNull(form.phone),
    textOrNull(form.nip), textOrNull(form.street), textOrNull(form.postal_code), textOrNull(form.city), textOrNull(form.tags),
    textOrNull(form.source), textOrNull(form.notes),
  ];
  if (editing) {
    // Only what this form changed is written, and only over what its dialog read.
    await saveEditedRow({
      table: "contacts", id: editing.id, accountId, read: editing, stamp: "updated_at", now, labels: CONTACT_LABELS,
      gone: "contacts.errors.notFound",
      next: Object.fromEntries(CONTACT_COLUMNS.map((column, i) => [column, fields[i]])),
    });
    return editing.id;
  }
  const id = uuidv4();
  await execute(
    `INSERT INTO contacts (id, user_id, type, company_name, contact_name, email, phone, nip, street, postal_code, city, tags, source,
       notes, country) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'Polska')`,
    [id, accountId, ...fields],
  );
  return id;
}

export async function deleteContact(accountId: string, id: string): Promise<void> {
  await requireModuleLevel(accountId, "contacts", "edit");
  const result = await execute("DELETE FROM contacts WHERE id = ? AND user_id = ?", [id, accountId]);
  if (result.rowsAffected === 0) throw new SalesInputError("contacts.errors.notFound");
}

export async function runContactsBulkDelete(accountId: string, ids: readonly string[]): Promise<BulkResult> {
  await requireModuleLevel(accountId, "contacts", "edit");
  const out = await runForEach(ids, (id) => execute("DELETE FROM contacts WHERE id = ? AND user_id = ?", [id, accountId]));
  void logAuditBulk(out.changed.map((id) => ({ userId: accountId, module: "contacts", recordId: id, operation: "delete" })));
  return { success: out.success, skipped: out.skipped, failed: out.failed };
}

/** "ANONYMIZED_" and the first 8 characters of the id in upper case. */
export function anonymisedName(contactId: string): string {
  return `ANONYMIZED_${contactId.slice(0, 8).toUpperCase()}`;
}

/**
 * Erases the contact's personal data and what its orders and sales hold of
 * it, keeping only the pseudonym, all in one transaction; gives the pseudonym.
 */
export async function anonymizeContact(accountId: string, id: string, now: Date = new Date()): Promise<string> {
  await requireModuleLevel(accountId, "contacts", "edit");
  const found = await query("SELECT 1 FROM contacts WHERE id = ? AND user_id = ?", [id, accountId]);
  if (found.length === 0) throw new SalesInputError("contacts.errors.notFound");
  const name = anonymisedName(id);
  const instant = now.toISOString();
  await transaction([
    {
      sql: `UPDATE contacts SET company_name = ?, contact_name = ?, email = NULL, phone = NULL, nip = NULL, street = NULL,
              postal_code = NULL, city = NULL, notes = NULL, tags = NULL, updated_at = ? WHERE id = ? AND user_id = ?`,
      params: [name, name, instant, id, accountId],
    },
    {
      sql: `UPDATE orders SET customer_name = ?, customer_contact = NULL, customer_email = NULL, shipping_address = NULL,
              updated_at = ? WHERE contact_id = ? AND user_id = ?`,
      params: [name, instant, id, accountId],
    },
    { sql: "UPDATE sales SET customer_name = ? WHERE contact_id = ? AND user_id = ?", params: [name, id, accountId] },
  ]);
  return name;
}
