// Reading a received e-invoice back into a document and its lines.
import { roundMoney } from "../shell/money";
import { NET_SUM_FIELDS, readDecimal, VAT_SUM_FIELDS } from "./ksefXmlCheck";
import type { KsefFieldError } from "./ksefXmlBuild";
import { findElements, findPath, unescapeXml, valueAt, type XmlSpan } from "./ksefXmlText";

export interface ParsedKsefDocument {
  doc_number: string;
  issue_date: string;
  sale_date: string | null;
  due_date: string | null;
  payment_method: "transfer";
  counterparty_name: string | null;
  counterparty_nip: string | null;
  counterparty_address: string | null;
  counterparty_postal: string | null;
  counterparty_city: string | null;
  total_net: number;
  total_vat: number;
  total_gross: number;
  notes: string | null;
  _seller_nip: string | null;
  _seller_name: string | null;
  _seller_address: string | null;
  _seller_postal: string | null;
  _seller_city: string | null;
}

export interface ParsedKsefLine {
  position: number;
  description: string;
  unit: string;
  quantity: number;
  unit_net_price: number;
  net_amount: number;
  vat_amount: number;
  /** -1 for exempt; null when the line names no rate. */
  vat_rate: number | null;
  gross_amount: number;
}

export type KsefParseResult =
  | { success: true; document: ParsedKsefDocument; items: ParsedKsefLine[] }
  | { success: false; errors: KsefFieldError[] };

/** Rate codes of both layouts; the 0 % variants of FA(3) all bear no VAT. */
const RATE_CODES: Record<string, number> = { zw: -1, "0 KR": 0, "0 WDT": 0, "0 EX": 0 };

function readRate(code: string | undefined): number | null | "unknown" {
  if (code === undefined) return null;
  const trimmed = code.trim();
  if (trimmed in RATE_CODES) return RATE_CODES[trimmed];
  const number = readDecimal(trimmed);
  return number === undefined ? "unknown" : number;
}

interface Party {
  nip: string | null;
  name: string | null;
  address: string | null;
  postal: string | null;
  city: string | null;
}

function readParty(xml: string, section: string): Party {
  const text = (path: string[]) => {
    const value = valueAt(xml, [section, ...path]);
    return value === undefined || value.trim() === "" ? null : unescapeXml(value);
  };
  const line2 = text(["Adres", "AdresL2"]);
  const blankAt = line2 ? line2.indexOf(" ") : -1;
  return {
    nip: text(["DaneIdentyfikacyjne", "NIP"]),
    name: text(["DaneIdentyfikacyjne", "Nazwa"]),
    address: text(["Adres", "AdresL1"]),
    postal: blankAt > 0 ? line2!.slice(0, blankAt) : null,
    city: blankAt > 0 ? line2!.slice(blankAt + 1) : line2,
  };
}

/** Notes: the "Uwagi" entries of the additional descriptions, or a plain "Uwagi" element. */
function readNotes(xml: string, fa: XmlSpan): string | null {
  const pieces = findElements(xml, "DodatkowyOpis", fa.start, fa.end)
    .filter((entry) => valueAt(xml, ["Klucz"], entry.start, entry.end) === "Uwagi")
    .map((entry) => unescapeXml(valueAt(xml, ["Wartosc"], entry.start, entry.end) ?? ""));
  if (pieces.length > 0) return pieces.join("");
  const plain = valueAt(xml, ["Uwagi"], fa.start, fa.end);
  return plain === undefined ? null : unescapeXml(plain);
}

export function parseKsefInvoiceLines(xml: string, fa: XmlSpan): { items: ParsedKsefLine[]; errors: KsefFieldError[] } {
  const items: ParsedKsefLine[] = [];
  const errors: KsefFieldError[] = [];
  for (const line of findElements(xml, "FaWiersz", fa.start, fa.end)) {
    const text = (name: string) => valueAt(xml, [name], line.start, line.end);
    const amount = (name: string) => readDecimal(text(name)) ?? 0;
    const rate = readRate(text("P_12"));
    const position = Number.parseInt(text("NrWierszaFa") ?? "", 10);
    const index = items.length + 1;
    if (rate === "unknown") {
      errors.push({ field: "items", message: `Pozycja ${index}: nieobsługiwana stawka VAT "${unescapeXml(text("P_12") ?? "")}"` });
      continue;
    }
    const net = amount("P_11");
    const vat = amount("P_11Vat");
    items.push({
      position: Number.isFinite(position) ? position : index,
      description: unescapeXml(text("P_7") ?? ""),
      unit: unescapeXml(text("P_8A") ?? "szt."),
      quantity: amount("P_8B"),
      unit_net_price: amount("P_9A"),
      net_amount: net,
      vat_amount: vat,
      vat_rate: rate,
      gross_amount: roundMoney(net + vat),
    });
  }
  return { items, errors };
}

export function parseKsefInvoiceXml(xml: string): KsefParseResult {
  const errors: KsefFieldError[] = [];
  const seller = readParty(xml, "Podmiot1");
  const buyer = readParty(xml, "Podmiot2");
  if (!seller.nip) errors.push({ field: "seller_nip", message: "Brak NIP sprzedawcy w XML" });
  if (!buyer.nip) errors.push({ field: "buyer_nip", message: "Brak NIP nabywcy w XML" });
  const fa = findPath(xml, ["Fa"]);
  if (!fa) {
    errors.push({ field: "Fa", message: "Brak sekcji Fa w XML" });
    return { success: false, errors };
  }
  const at = (name: string) => valueAt(xml, [name], fa.start, fa.end);
  const issueDate = at("P_1")?.trim();
  if (!issueDate) errors.push({ field: "issue_date", message: "Brak daty wystawienia (P_1) w XML" });
  if (errors.length > 0) return { success: false, errors };

  const lines = parseKsefInvoiceLines(xml, fa);
  if (lines.errors.length > 0) return { success: false, errors: lines.errors };
  if (lines.items.length === 0) return { success: false, errors: [{ field: "items", message: "Brak pozycji (FaWiersz) w XML" }] };
  const sum = (names: string[]) => roundMoney(names.reduce((total, name) => total + (readDecimal(at(name)) ?? 0), 0));
  const optional = (value: string | undefined) => (value === undefined || value.trim() === "" ? null : value.trim());
  return {
    success: true,
    document: {
      doc_number: unescapeXml(at("P_2") ?? ""),
      issue_date: issueDate!,
      sale_date: optional(at("P_6")),
      due_date: optional(valueAt(xml, ["Platnosc", "TerminPlatnosci", "Termin"], fa.start, fa.end)),
      payment_method: "transfer",
      counterparty_name: buyer.name,
      counterparty_nip: buyer.nip,
      counterparty_address: buyer.address,
      counterparty_postal: buyer.postal,
      counterparty_city: buyer.city,
      total_net: sum(NET_SUM_FIELDS),
      total_vat: sum(VAT_SUM_FIELDS),
      total_gross: readDecimal(at("P_15")) ?? 0,
      notes: readNotes(xml, fa),
      _seller_nip: seller.nip,
      _seller_name: seller.name,
      _seller_address: seller.address,
      _seller_postal: seller.postal,
      _seller_city: seller.city,
    },
    items: lines.items,
  };
}
