// What the renderers read of a document, its lines and the seller.
import type { CompanyInfo } from "../companyInfo";
import type { DocumentRecord } from "../documentWrite";

export type PrintedDocument = Pick<
  DocumentRecord,
  | "doc_type" | "doc_number" | "issue_date" | "sale_date" | "due_date" | "payment_method"
  | "counterparty_name" | "counterparty_nip" | "counterparty_address" | "counterparty_city" | "counterparty_postal"
  | "total_net" | "total_vat" | "total_gross" | "currency" | "fx_rate" | "fx_rate_date" | "notes" | "mpp_required"
>;

export interface PrintedLine {
  position: number;
  description: string;
  quantity: number;
  unit: string | null;
  unit_net_price: number;
  net_amount: number;
  vat_rate: number;
  vat_amount: number;
  gross_amount: number;
}

/** The invoice a correction corrects, and why; its lines as they stood before it. */
export interface PrintedCorrection {
  original: { doc_number: string; issue_date: string } | null;
  reason: string | null;
  before: readonly PrintedLine[];
}

export type Seller = Pick<
  CompanyInfo, "company_name" | "street" | "postal_code" | "city" | "nip" | "bank_name" | "bank_account" | "invoice_notes"
> | null;

/** A text that is present and not blank. */
export const present = (value: string | null | undefined): value is string => typeof value === "string" && value.trim() !== "";
