// The seller's data of an account, printed on its documents.
import { execute, query, type Row } from "../shell/data/db";

export const COMPANY_FIELDS = [
  "company_name", "owner_name", "nip", "regon", "street", "postal_code", "city", "country",
  "bank_name", "bank_account", "email", "phone", "website", "invoice_notes",
] as const;
export type CompanyField = (typeof COMPANY_FIELDS)[number];
export type CompanyInfoInput = Partial<Record<CompanyField, string | null>>;
export type CompanyInfo = Row & Record<CompanyField, string | null> & { user_id: string; logo_path: string | null; updated_at: string };

export async function getCompanyInfo(accountId: string): Promise<CompanyInfo | null> {
  const rows = await query<CompanyInfo>("SELECT * FROM company_info WHERE user_id = ?", [accountId]);
  return rows[0] ?? null;
}

/** Inserts or updates the account's row; empty fields are stored as NULL, an empty country as "Polska". */
export async function saveCompanyInfo(accountId: string, info: CompanyInfoInput, options: { now?: Date } = {}): Promise<void> {
  const values = COMPANY_FIELDS.map((field) => {
    const raw = info?.[field];
    const value = typeof raw === "string" && raw.trim() !== "" ? raw : null;
    return field === "country" ? value ?? "Polska" : value;
  });
  const at = (options.now ?? new Date()).toISOString();
  const result = await execute(
    `INSERT INTO company_info (user_id, ${COMPANY_FIELDS.join(", ")}, updated_at) VALUES (?, ${COMPANY_FIELDS.map(() => "?").join(", ")}, ?)
     ON CONFLICT (user_id) DO UPDATE SET ${COMPANY_FIELDS.map((f) => `${f} = excluded.${f}`).join(", ")}, updated_at = excluded.updated_at`,
    [accountId, ...values, at],
  );
  if (result.rowsAffected !== 1) throw new Error("company data was not saved");
}
