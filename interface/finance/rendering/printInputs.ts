// What the renderers read of a document, its lines and the seller.
import type { CompanyInfo } from "../companyInfo";
import { roundMoney } from "../../shell/money";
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
  /** The gross price of one unit of a line priced gross. */
  unit_gross_price?: number | null;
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

/**
 * The fewest decimals (2 to 8) at which a line's unit net price, multiplied by
 * its quantity, gives the net value printed beside it: a line priced gross has
 * a net price that 2 decimals would not multiply back.
 */
export function unitPriceDecimals(line: Pick<PrintedLine, "quantity" | "unit_net_price" | "net_amount">): number {
  const quantity = Number(line.quantity);
  const price = Number(line.unit_net_price);
  const net = Math.round(Number(line.net_amount) * 100);
  for (let decimals = 2; decimals < 8; decimals++) {
    if (Math.round(roundMoney(quantity * roundMoney(price, decimals)) * 100) === net) return decimals;
  }
  return 8;
}

/** The unit net price as the line prints it: rounded to the decimals that multiply. */
export const printedUnitPrice = (line: Pick<PrintedLine, "quantity" | "unit_net_price" | "net_amount">): { value: number; decimals: number } => {
  const decimals = unitPriceDecimals(line);
  return { value: roundMoney(Number(line.unit_net_price), decimals), decimals };
};
