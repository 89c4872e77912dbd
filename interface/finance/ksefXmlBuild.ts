// The e-invoice of a sales invoice in the structured layouts FA(2) and FA(3).
// Pure: records in, text out. The element order and the required parts are
// those of the published schemas; every empty optional element is left out,
// since the schemas refuse empty texts.
import { toCents } from "../shell/money";
import { digitsOnly } from "./nip";
import { escapeXml, localDateTimeText, toFixedString, toOwnDecimalsString, toXmlDate } from "./ksefXmlText";
import { invalidXmlChar, KSEF_TEXT_BOUNDS as B, NIP_PATTERN, textBoundProblem } from "./ksefTextBounds";

export type KsefSchemaVersion = "FA(2)" | "FA(3)";

export interface KsefSchemaInfo {
  namespace: string;
  kodSystemowy: string;
  wersjaSchemy: string;
  wariant: string;
}

const FA2: KsefSchemaInfo = { namespace: "http://crd.gov.pl/wzor/2023/06/29/12648/", kodSystemowy: "FA (2)", wersjaSchemy: "1-0E", wariant: "2" };
const FA3: KsefSchemaInfo = { namespace: "http://crd.gov.pl/wzor/2025/06/25/13775/", kodSystemowy: "FA (3)", wersjaSchemy: "1-0E", wariant: "3" };

export function ksefSchemaInfo(version: string | null | undefined): KsefSchemaInfo {
  return version === "FA(3)" ? FA3 : FA2;
}

export interface KsefDocumentInput {
  doc_type?: string | null;
  doc_number: string;
  issue_date: string;
  sale_date?: string | null;
  due_date?: string | null;
  payment_method?: string | null;
  counterparty_name?: string | null;
  counterparty_nip?: string | null;
  counterparty_address?: string | null;
  counterparty_postal?: string | null;
  counterparty_city?: string | null;
  total_net: number;
  total_vat: number;
  total_gross: number;
  currency?: string | null;
  fx_rate?: number | null;
  notes?: string | null;
  mpp_required?: number | boolean | null;
  correction_reason?: string | null;
}

export interface KsefLineInput {
  description?: string | null;
  unit?: string | null;
  quantity: number;
  unit_net_price: number;
  net_amount: number;
  vat_amount: number;
  vat_rate: number;
}

export interface KsefSeller {
  nip?: string | null;
  company_name?: string | null;
  street?: string | null;
  postal_code?: string | null;
  city?: string | null;
}

/** The invoice a correction corrects, when it is known. */
export interface KsefCorrectedInvoice {
  doc_number: string;
  issue_date: string;
  ksef_number?: string | null;
}

/** The legal basis of an exemption ("zw."): a provision of the act (P_19A), of the directive (P_19B) or another basis (P_19C). */
export interface KsefExemptionBasis {
  element: "P_19A" | "P_19B" | "P_19C";
  text: string;
}

export interface KsefBuildOptions {
  /** The moment of the build (written as its local date and time). */
  now?: Date;
  original?: KsefCorrectedInvoice | null;
  /** A correction's state before it (the corrected invoice's lines), written as lines before the change; the sums are the change. */
  linesBefore?: readonly KsefLineInput[] | null;
  /** Required when a line is exempt: the schema's exemption names its basis. */
  exemption?: KsefExemptionBasis | null;
}

export interface KsefFieldError {
  field: string;
  message: string;
}

export type KsefBuildResult = { success: true; xml: string } | { success: false; errors: KsefFieldError[] };

const blank = (text: string | null | undefined) => (text ?? "").trim() === "";

/** Per-rate sum elements: net, VAT (none for 0 % and exempt) and the VAT in PLN. */
const RATE_FIELDS: { rate: number; net: string; vat?: string; vatPln?: string }[] = [
  { rate: 23, net: "P_13_1", vat: "P_14_1", vatPln: "P_14_1W" },
  { rate: 8, net: "P_13_2", vat: "P_14_2", vatPln: "P_14_2W" },
  { rate: 5, net: "P_13_3", vat: "P_14_3", vatPln: "P_14_3W" },
  { rate: 0, net: "P_13_6_1" },
  { rate: -1, net: "P_13_7" },
];
const KNOWN_RATES = new Set(RATE_FIELDS.map((f) => f.rate));
const EXEMPT = -1;

export function precheckKsefInvoice(
  document: KsefDocumentInput,
  lines: readonly KsefLineInput[],
  seller: KsefSeller,
  schemaVersion = "FA(2)",
  options: Pick<KsefBuildOptions, "exemption"> = {},
): KsefFieldError[] {
  const errors: KsefFieldError[] = [];
  if (blank(seller.nip)) errors.push({ field: "seller_nip", message: "Brak NIP sprzedawcy" });
  if (blank(seller.company_name)) errors.push({ field: "seller_name", message: "Brak nazwy sprzedawcy" });
  if (blank(seller.street)) errors.push({ field: "seller_address", message: "Brak adresu sprzedawcy" });
  if (blank(document.counterparty_nip)) errors.push({ field: "buyer_nip", message: "Brak NIP nabywcy" });
  if (lines.length === 0) errors.push({ field: "items", message: "Brak pozycji na fakturze" });
  lines.forEach((line, i) => {
    if (!KNOWN_RATES.has(line.vat_rate)) errors.push({ field: "items", message: `Pozycja ${i + 1}: nieobsługiwana stawka VAT (${line.vat_rate})` });
  });
  return [...errors, ...textErrors(document, lines, seller, ksefSchemaInfo(schemaVersion) === FA3, options.exemption)];
}

/** Every typed text the schema would refuse, each with the field it came from. */
function textErrors(document: KsefDocumentInput, lines: readonly KsefLineInput[], seller: KsefSeller, fa3: boolean, exemption: KsefExemptionBasis | null | undefined): KsefFieldError[] {
  const errors: KsefFieldError[] = [];
  const check = (field: string, text: string | null | undefined, bound: (typeof B)[keyof typeof B], label?: string) => {
    const problem = textBoundProblem(text, bound, fa3, label);
    if (problem) errors.push({ field, message: problem });
  };
  const line2 = (postal: string | null | undefined, city: string | null | undefined) => `${(postal ?? "").trim()} ${(city ?? "").trim()}`;
  for (const [field, nip, label] of [["seller_nip", seller.nip, "NIP sprzedawcy"], ["buyer_nip", document.counterparty_nip, "NIP nabywcy"]] as const) {
    const digits = digitsOnly(nip);
    if (digits !== "" && !NIP_PATTERN.test(digits)) errors.push({ field, message: `${label} musi składać się z 10 cyfr (pierwsza różna od 0), otrzymano "${(nip ?? "").trim()}"` });
  }
  check("seller_name", seller.company_name, B.sellerName);
  check("seller_address", seller.street, B.sellerStreet);
  check("seller_address", line2(seller.postal_code, seller.city), B.sellerCity);
  check("buyer_name", document.counterparty_name, B.buyerName);
  if (!blank(document.counterparty_address)) {
    check("buyer_address", document.counterparty_address, B.buyerStreet);
    check("buyer_address", line2(document.counterparty_postal, document.counterparty_city), B.buyerCity);
  }
  check("doc_number", document.doc_number, B.number);
  lines.forEach((line, i) => {
    check("items", line.description, B.description, `Pozycja ${i + 1}: opis`);
    check("items", line.unit, B.unit, `Pozycja ${i + 1}: jednostka miary`);
  });
  if (document.doc_type === "FK") check("correction_reason", document.correction_reason, B.correctionReason);
  // Notes are written in pieces that fit; only their characters can be refused.
  const badInNotes = invalidXmlChar(document.notes ?? "");
  if (badInNotes) errors.push({ field: "notes", message: `${B.note.label} zawierają niedozwolony znak ${badInNotes} — usuń go z pola` });
  if (lines.some((line) => line.vat_rate === EXEMPT)) {
    if (!exemption || blank(exemption.text)) {
      errors.push({ field: "exemption_basis", message: "Faktura ma pozycje zwolnione z VAT (zw.), a nie podaje podstawy zwolnienia (P_19A, P_19B lub P_19C)" });
    } else check("exemption_basis", exemption.text, { ...B.exemptionBasis, element: exemption.element });
  }
  return errors;
}

const el = (name: string, content: string) => `<${name}>${content}</${name}>`;
/** An element holding escaped text, or nothing when the text is blank. */
const optText = (name: string, text: string | null | undefined) => (blank(text) ? "" : el(name, escapeXml(text!.trim())));

function address(street: string | null | undefined, postal: string | null | undefined, city: string | null | undefined): string {
  const line2 = `${(postal ?? "").trim()} ${(city ?? "").trim()}`.trim();
  return el("Adres", el("KodKraju", "PL") + optText("AdresL1", street) + optText("AdresL2", line2));
}

function rateCode(rate: number, schema: KsefSchemaInfo): string {
  if (rate === -1) return "zw";
  if (rate === 0 && schema === FA3) return "0 KR";
  return String(rate);
}

const PAYMENT_FORMS: Record<string, string> = { transfer: "6", cash: "1", card: "2" };

/** The schema's text type holds at most 256 characters: longer notes take several entries. */
function noteEntries(notes: string | null | undefined): string {
  if (blank(notes)) return "";
  const chars = Array.from(notes!);
  let out = "";
  for (let i = 0; i < chars.length; i += 256) {
    const piece = chars.slice(i, i + 256).join("");
    if (!blank(piece)) out += el("DodatkowyOpis", el("Klucz", "Uwagi") + el("Wartosc", escapeXml(piece)));
  }
  return out;
}

/**
 * Per-rate sums of the lines' written amounts, less those of the state before a
 * correction (so a correction's sums are its change): the lines add up to them.
 */
function rateSums(document: KsefDocumentInput, lines: readonly KsefLineInput[], before: readonly KsefLineInput[], foreignRate: number | null): string {
  const cents = (group: readonly KsefLineInput[], part: (line: KsefLineInput) => number) => group.reduce((total, line) => total + toCents(part(line)), 0);
  let out = "";
  for (const field of RATE_FIELDS) {
    const group = lines.filter((line) => line.vat_rate === field.rate);
    const groupBefore = before.filter((line) => line.vat_rate === field.rate);
    if (group.length === 0 && groupBefore.length === 0) continue;
    const net = (cents(group, (l) => l.net_amount) - cents(groupBefore, (l) => l.net_amount)) / 100;
    const vat = (cents(group, (l) => l.vat_amount) - cents(groupBefore, (l) => l.vat_amount)) / 100;
    out += el(field.net, toFixedString(net));
    if (field.vat) out += el(field.vat, toFixedString(vat));
    if (field.vatPln && foreignRate !== null) out += el(field.vatPln, toFixedString(vat * foreignRate));
  }
  return out + el("P_15", toFixedString(document.total_gross));
}

function correctionData(document: KsefDocumentInput, original: KsefCorrectedInvoice | null | undefined): string {
  if (!original) return "";
  const ksef = (original.ksef_number ?? "").trim();
  const reference = ksef ? el("NrKSeF", "1") + el("NrKSeFFaKorygowanej", escapeXml(ksef)) : el("NrKSeFN", "1");
  return (
    optText("PrzyczynaKorekty", document.correction_reason) +
    el("DaneFaKorygowanej", el("DataWystFaKorygowanej", toXmlDate(original.issue_date)) + el("NrFaKorygowanej", escapeXml(original.doc_number)) + reference)
  );
}

/** "Zwolnienie": the basis when a line is exempt, else the mark that nothing is. */
function exemptionElement(lines: readonly KsefLineInput[], exemption: KsefExemptionBasis | null | undefined): string {
  if (!exemption || blank(exemption.text) || !lines.some((line) => line.vat_rate === EXEMPT)) return el("Zwolnienie", el("P_19N", "1"));
  return el("Zwolnienie", el("P_19", "1") + el(exemption.element, escapeXml(exemption.text.trim())));
}

/** The lines, numbered on from the state before a correction, which comes first and is marked as such. */
function lineElements(lines: readonly KsefLineInput[], before: readonly KsefLineInput[], schema: KsefSchemaInfo, foreignRate: number | null): string {
  return [...before.map((line) => ({ line, before: true })), ...lines.map((line) => ({ line, before: false }))]
    .map(({ line, before: stateBefore }, i) =>
      el(
        "FaWiersz",
        el("NrWierszaFa", String(i + 1)) +
          optText("P_7", line.description) +
          optText("P_8A", line.unit) +
          el("P_8B", toFixedString(line.quantity, 4)) +
          el("P_9A", toOwnDecimalsString(line.unit_net_price)) +
          el("P_11", toFixedString(line.net_amount)) +
          el("P_11Vat", toFixedString(line.vat_amount)) +
          el("P_12", rateCode(line.vat_rate, schema)) +
          (foreignRate !== null ? el("KursWaluty", toFixedString(foreignRate, 4)) : "") +
          (stateBefore ? el("StanPrzed", "1") : ""),
      ),
    )
    .join("");
}

export function renderKsefInvoiceXml(
  document: KsefDocumentInput,
  lines: readonly KsefLineInput[],
  seller: KsefSeller,
  schemaVersion: string,
  options: KsefBuildOptions = {},
): string {
  const schema = ksefSchemaInfo(schemaVersion);
  const currency = blank(document.currency) ? "PLN" : document.currency!.trim().toUpperCase();
  const foreignRate = currency !== "PLN" && typeof document.fx_rate === "number" && document.fx_rate > 0 ? document.fx_rate : null;
  const split = Boolean(document.mpp_required);
  const dueDate = blank(document.due_date) ? "" : el("TerminPlatnosci", el("Termin", toXmlDate(document.due_date)));
  const correction = document.doc_type === "FK";
  const before = correction ? options.linesBefore ?? [] : [];
  const buyerAddress = blank(document.counterparty_address)
    ? ""
    : address(document.counterparty_address, document.counterparty_postal, document.counterparty_city);
  return (
    '<?xml version="1.0" encoding="UTF-8"?>' +
    `<Faktura xmlns="${schema.namespace}">` +
    el(
      "Naglowek",
      `<KodFormularza kodSystemowy="${schema.kodSystemowy}" wersjaSchemy="${schema.wersjaSchemy}">FA</KodFormularza>` +
        el("WariantFormularza", schema.wariant) +
        el("DataWytworzeniaFa", localDateTimeText(options.now ?? new Date())) +
        el("SystemInfo", "Quorvane Desktop"),
    ) +
    el(
      "Podmiot1",
      el("DaneIdentyfikacyjne", el("NIP", digitsOnly(seller.nip)) + optText("Nazwa", seller.company_name)) +
        address(seller.street, seller.postal_code, seller.city),
    ) +
    el(
      "Podmiot2",
      el("DaneIdentyfikacyjne", el("NIP", digitsOnly(document.counterparty_nip)) + optText("Nazwa", document.counterparty_name)) +
        buyerAddress +
        (schema === FA3 ? el("JST", "2") + el("GV", "2") : ""),
    ) +
    el(
      "Fa",
      el("KodWaluty", escapeXml(currency)) +
        el("P_1", toXmlDate(document.issue_date)) +
        el("P_2", escapeXml(document.doc_number)) +
        el("P_6", toXmlDate(blank(document.sale_date) ? document.issue_date : document.sale_date)) +
        rateSums(document, lines, before, foreignRate) +
        el(
          "Adnotacje",
          el("P_16", "2") + el("P_17", "2") + el("P_18", "2") + el("P_18A", split ? "1" : "2") +
            exemptionElement([...before, ...lines], options.exemption) + el("NoweSrodkiTransportu", el("P_22N", "1")) + el("P_23", "2") +
            el("PMarzy", el("P_PMarzyN", "1")),
        ) +
        el("RodzajFaktury", correction ? "KOR" : "VAT") +
        (correction ? correctionData(document, options.original) : "") +
        noteEntries(document.notes) +
        lineElements(lines, before, schema, foreignRate) +
        el("Platnosc", dueDate + el("FormaPlatnosci", PAYMENT_FORMS[document.payment_method ?? ""] ?? "6")),
    ) +
    "</Faktura>"
  );
}

export function buildKsefInvoiceXml(
  document: KsefDocumentInput,
  lines: readonly KsefLineInput[],
  seller: KsefSeller,
  schemaVersion: string,
  options: KsefBuildOptions = {},
): KsefBuildResult {
  const errors = precheckKsefInvoice(document, lines, seller, schemaVersion, options);
  if (errors.length > 0) return { success: false, errors };
  return { success: true, xml: renderKsefInvoiceXml(document, lines, seller, schemaVersion, options) };
}
