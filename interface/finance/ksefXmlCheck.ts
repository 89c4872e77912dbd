// The checks an e-invoice passes before it is sent: required parts, tax
// numbers, dates, and sums that agree to the cent. Line arithmetic is done
// on the written decimals exactly, never in binary floating point.
import { toCents } from "../shell/money";
import { validateNip } from "./nip";
import { ksefSchemaInfo } from "./ksefXmlBuild";
import { invalidXmlChar, KSEF_TEXT_BOUNDS as B, NIP_PATTERN, textBoundProblem, type TextBound } from "./ksefTextBounds";
import { findElements, findPath, isValidIsoDate, shortNumber, unescapeXml, valueAt } from "./ksefXmlText";

export interface KsefXmlIssue {
  xpath: string;
  message: string;
  severity: "error";
}

export interface KsefXmlCheckResult {
  valid: boolean;
  errors: KsefXmlIssue[];
}

const MAX_ISSUES = 50;
const SELLER_NIP = "/Faktura/Podmiot1/DaneIdentyfikacyjne/NIP";
const BUYER_NIP = "/Faktura/Podmiot2/DaneIdentyfikacyjne/NIP";

/** Net sums per rate, and their VAT, as the writer names them. */
export const NET_SUM_FIELDS = ["P_13_1", "P_13_2", "P_13_3", "P_13_4", "P_13_5", "P_13_6_1", "P_13_6_2", "P_13_6_3", "P_13_7", "P_13_8", "P_13_9", "P_13_10", "P_13_11"];
export const VAT_SUM_FIELDS = ["P_14_1", "P_14_2", "P_14_3", "P_14_4", "P_14_5"];

const DECIMAL = /^-?\d+(\.\d+)?$/;

export function readDecimal(text: string | undefined): number | undefined {
  const trimmed = text?.trim();
  return trimmed !== undefined && DECIMAL.test(trimmed) ? Number(trimmed) : undefined;
}

/** A written decimal as an integer count of 10^-scale. */
function exact(text: string): { units: bigint; scale: number } {
  const [whole, fraction = ""] = text.trim().replace(/^-/, "").split(".");
  const units = BigInt(whole + fraction);
  return { units: text.trim().startsWith("-") ? -units : units, scale: fraction.length };
}

/** True when quantity × price differs from net by more than one cent, computed exactly. */
function lineDiffersByMoreThanACent(quantity: string, price: string, net: string): boolean {
  const q = exact(quantity);
  const p = exact(price);
  const n = exact(net);
  const scale = Math.max(q.scale + p.scale, n.scale, 2);
  const product = q.units * p.units * 10n ** BigInt(scale - q.scale - p.scale);
  const netUnits = n.units * 10n ** BigInt(scale - n.scale);
  const diff = product > netUnits ? product - netUnits : netUnits - product;
  return diff > 10n ** BigInt(scale - 2);
}

export function checkKsefRequiredElements(xml: string): KsefXmlIssue[] {
  const issues: KsefXmlIssue[] = [];
  const missing = (path: string[]) => (valueAt(xml, path) ?? "").trim() === "";
  const add = (xpath: string, message: string) => issues.push({ xpath, message, severity: "error" });
  if (missing(["Faktura", "Podmiot1", "DaneIdentyfikacyjne", "NIP"])) add(SELLER_NIP, "Brak NIP sprzedawcy — pole wymagane");
  if (missing(["Faktura", "Podmiot2", "DaneIdentyfikacyjne", "NIP"])) add(BUYER_NIP, "Brak NIP nabywcy — pole wymagane");
  if (missing(["Faktura", "Fa", "P_1"])) add("/Faktura/Fa/P_1", "Brak daty wystawienia — pole wymagane");
  if (missing(["Faktura", "Fa", "P_6"])) add("/Faktura/Fa/P_6", "Brak daty sprzedaży — pole wymagane");
  const fa = findPath(xml, ["Faktura", "Fa"]);
  if (!fa || findElements(xml, "FaWiersz", fa.start, fa.end).length === 0) {
    add("/Faktura/Fa/FaWiersz", "Brak pozycji na fakturze — wymagana co najmniej jedna pozycja");
  }
  return issues;
}

export function validateKsefXml(xml: string): KsefXmlCheckResult {
  const issues = checkKsefRequiredElements(xml);
  const add = (xpath: string, message: string) => issues.push({ xpath, message, severity: "error" });

  const nipChecks: [string[], string, string][] = [
    [["Faktura", "Podmiot1", "DaneIdentyfikacyjne", "NIP"], SELLER_NIP, "NIP sprzedawcy"],
    [["Faktura", "Podmiot2", "DaneIdentyfikacyjne", "NIP"], BUYER_NIP, "NIP nabywcy"],
  ];
  for (const [path, xpath, label] of nipChecks) {
    const nip = valueAt(xml, path)?.trim();
    if (nip && !validateNip(nip).valid) add(xpath, `${label} "${nip}" nie przechodzi walidacji sumy kontrolnej`);
  }
  for (const [name, label] of [["P_1", "Data wystawienia"], ["P_6", "Data sprzedaży"]] as const) {
    const date = valueAt(xml, ["Faktura", "Fa", name]);
    if (date !== undefined && date.trim() !== "" && !isValidIsoDate(date)) {
      add(`/Faktura/Fa/${name}`, `${label} "${date}" ma nieprawidłowy format (wymagany: YYYY-MM-DD)`);
    }
  }

  const fa = findPath(xml, ["Faktura", "Fa"]);
  if (fa) {
    const at = (name: string) => readDecimal(valueAt(xml, [name], fa.start, fa.end));
    const nets = NET_SUM_FIELDS.map(at).filter((v): v is number => v !== undefined);
    const vats = VAT_SUM_FIELDS.map(at).filter((v): v is number => v !== undefined);
    const gross = at("P_15");
    if (gross !== undefined && nets.length > 0) {
      const net = nets.reduce((a, b) => a + b, 0);
      const vat = vats.reduce((a, b) => a + b, 0);
      // Each rate's sums are rounded on their own: one cent of leeway per further rate.
      if (Math.abs(toCents(net) + toCents(vat) - toCents(gross)) > nets.length - 1) {
        add("/Faktura/Fa/P_15", `Niespójność sum: netto (${shortNumber(toCents(net) / 100)}) + VAT (${shortNumber(toCents(vat) / 100)}) ≠ brutto (${shortNumber(gross)})`);
      }
    }
    findElements(xml, "FaWiersz", fa.start, fa.end).forEach((line, index) => {
      const text = (name: string) => valueAt(xml, [name], line.start, line.end)?.trim();
      const [quantity, price, net] = [text("P_8B"), text("P_9A"), text("P_11")];
      if (!quantity || !price || !net || ![quantity, price, net].every((v) => DECIMAL.test(v))) return;
      if (lineDiffersByMoreThanACent(quantity, price, net)) {
        const i = index + 1;
        add(
          `/Faktura/Fa/FaWiersz[${i}]/P_11`,
          `Pozycja ${i}: ilość (${shortNumber(Number(quantity))}) × cena (${shortNumber(Number(price))}) ≠ netto (${shortNumber(Number(net))})`,
        );
      }
    });
  }
  issues.push(...checkKsefTexts(xml));
  const errors = issues.slice(0, MAX_ISSUES);
  return { valid: errors.length === 0, errors };
}

/** A written text as the schema reads it: the five entities and character references decoded. */
function decodedText(text: string): string {
  const referenced = text.replace(/&#(x[0-9a-fA-F]+|[0-9]+);/g, (ref, code: string) => {
    const value = code.startsWith("x") ? parseInt(code.slice(1), 16) : parseInt(code, 10);
    return value <= 0x10ffff ? String.fromCodePoint(value) : ref;
  });
  return unescapeXml(referenced);
}

/** The schema's bounds on the texts of the invoice: characters, lengths and the tax numbers' pattern. */
export function checkKsefTexts(xml: string): KsefXmlIssue[] {
  const issues: KsefXmlIssue[] = [];
  const fa3 = xml.includes(`xmlns="${ksefSchemaInfo("FA(3)").namespace}"`);
  const at = (xpath: string, span: { start: number; end: number } | null, name: string, bound: TextBound, label?: string) => {
    const value = span ? valueAt(xml, [name], span.start, span.end) : undefined;
    const problem = value === undefined ? null : textBoundProblem(decodedText(value), bound, fa3, label);
    if (problem) issues.push({ xpath: `${xpath}/${name}`, message: problem, severity: "error" });
  };
  for (const [party, nipLabel, bounds] of [
    ["Podmiot1", "NIP sprzedawcy", [B.sellerName, B.sellerStreet, B.sellerCity]],
    ["Podmiot2", "NIP nabywcy", [B.buyerName, B.buyerStreet, B.buyerCity]],
  ] as const) {
    const ids = findPath(xml, ["Faktura", party, "DaneIdentyfikacyjne"]);
    const nip = ids ? valueAt(xml, ["NIP"], ids.start, ids.end)?.trim() : undefined;
    if (nip && !NIP_PATTERN.test(nip)) {
      issues.push({ xpath: `/Faktura/${party}/DaneIdentyfikacyjne/NIP`, message: `${nipLabel} "${nip}" musi składać się z 10 cyfr bez znaków rozdzielających`, severity: "error" });
    }
    at(`/Faktura/${party}/DaneIdentyfikacyjne`, ids, "Nazwa", bounds[0]);
    const address = findPath(xml, ["Faktura", party, "Adres"]);
    at(`/Faktura/${party}/Adres`, address, "AdresL1", bounds[1]);
    at(`/Faktura/${party}/Adres`, address, "AdresL2", bounds[2]);
  }
  const fa = findPath(xml, ["Faktura", "Fa"]);
  if (fa) {
    at("/Faktura/Fa", fa, "P_2", B.number);
    at("/Faktura/Fa", fa, "PrzyczynaKorekty", B.correctionReason);
    const exemption = findPath(xml, ["Zwolnienie"], fa.start, fa.end);
    for (const element of ["P_19A", "P_19B", "P_19C"]) at("/Faktura/Fa/Adnotacje/Zwolnienie", exemption, element, { ...B.exemptionBasis, element });
    findElements(xml, "DodatkowyOpis", fa.start, fa.end).forEach((note, i) => at(`/Faktura/Fa/DodatkowyOpis[${i + 1}]`, note, "Wartosc", B.note));
    findElements(xml, "FaWiersz", fa.start, fa.end).forEach((line, i) => {
      at(`/Faktura/Fa/FaWiersz[${i + 1}]`, line, "P_7", B.description, `Pozycja ${i + 1}: opis`);
      at(`/Faktura/Fa/FaWiersz[${i + 1}]`, line, "P_8A", B.unit, `Pozycja ${i + 1}: jednostka miary`);
    });
  }
  // A character XML cannot hold anywhere else still makes the whole file unreadable.
  const bad = invalidXmlChar(decodedText(xml));
  if (bad && !issues.some((issue) => issue.message.includes(bad))) {
    issues.push({ xpath: "/Faktura", message: `Plik zawiera niedozwolony znak ${bad}`, severity: "error" });
  }
  return issues;
}
