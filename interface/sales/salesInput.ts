// Checks and names of the sales forms. Errors carry a dictionary key as their
// message, which the pages show in the user's language.
import { InputError } from "../shell/input";

/** A refusal of a sales rule (the forms' generic field checks live in the shell). */
export class SalesInputError extends InputError {
  constructor(key: string, field?: string) {
    super(key, field);
    this.name = "SalesInputError";
  }
}

/** SQL for a contact's display name: company, else contact person ("" without a contact). */
export function contactDisplayNameSql(alias: string): string {
  if (!/^[a-z_]+$/.test(alias)) throw new Error(`contactDisplayNameSql: bad alias ${alias}`);
  return `COALESCE(NULLIF(TRIM(${alias}.company_name), ''), NULLIF(TRIM(${alias}.contact_name), ''), '')`;
}

/** The display name of a contact record. */
export function contactDisplayName(contact: { company_name?: string | null; contact_name?: string | null }): string {
  const company = (contact.company_name ?? "").trim();
  return company || (contact.contact_name ?? "").trim();
}
