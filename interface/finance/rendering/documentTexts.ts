// The fixed texts printed on documents. A document is printed in Polish or
// in English: "pl" gives the Polish texts, every other language the English
// ones (dates and numbers still follow the interface language's locale).
import { formatDate, formatNumber, MISSING } from "../../shell/format";

export type DocumentLanguage = string;

const TEXTS = {
  seller: ["SPRZEDAWCA", "SELLER"],
  buyer: ["NABYWCA", "BUYER"],
  issueDate: ["Data wystawienia", "Issue date"],
  saleDate: ["Data sprzedaży", "Sale date"],
  payment: ["Forma płatności", "Payment"],
  dueDate: ["Termin płatności", "Due date"],
  bankAccount: ["Numer konta bankowego", "Bank account"],
  description: ["NAZWA USŁUGI / TOWARU", "DESCRIPTION"],
  qty: ["ILOŚĆ", "QTY"],
  unit: ["JM", "UNIT"],
  netPrice: ["CENA NETTO", "NET PRICE"],
  grossUnitPrice: ["brutto", "gross"],
  netValue: ["WARTOŚĆ NETTO", "NET VALUE"],
  vatAmount: ["KWOTA VAT", "VAT AMOUNT"],
  netTotal: ["WARTOŚĆ NETTO", "NET TOTAL"],
  totalDue: ["Razem do zapłaty", "Total due"],
  nbpRate: ["Kurs NBP", "NBP rate"],
  generated: ["Wygenerowano", "Generated"],
  mpp: ["Mechanizm podzielonej płatności", "Split payment mechanism (MPP)"],
  notes: ["Uwagi:", "Notes:"],
  proformaTitle: ["Faktura Proforma nr ", "Pro Forma Invoice no. "],
  proformaLegal: [
    "Niniejszy dokument nie jest dokumentem księgowym i nie stanowi podstawy do odliczenia VAT",
    "This is not an accounting document and does not constitute a basis for VAT deduction",
  ],
  quoteTitle: ["Wycena nr ", "Quote no. "],
  validUntil: ["Ważna do", "Valid until"],
  validityDays: ["Ważność (dni)", "Validity (days)"],
  printParams: ["Parametry druku", "Print parameters"],
  printer: ["Drukarka", "Printer"],
  filament: ["Filament", "Filament"],
  filamentMass: ["Masa filamentu", "Filament mass"],
  printTime: ["Czas druku", "Print time"],
  pieces: ["Ilość sztuk", "Quantity"],
  costBreakdown: ["Rozbicie kosztów", "Cost breakdown"],
  component: ["SKŁADNIK", "COMPONENT"],
  amount: ["KWOTA", "AMOUNT"],
  costFilament: ["Filament", "Filament"],
  costElectricity: ["Prąd", "Electricity"],
  costLabor: ["Robocizna", "Labor"],
  costDepreciation: ["Amortyzacja", "Depreciation"],
  costSetup: ["Setup", "Setup"],
  costExtra: ["Ekstra", "Extra"],
  costPostprocessing: ["Postprodukcja", "Post-processing"],
  costQc: ["Kontrola jakości", "Quality control"],
  costPackaging: ["Pakowanie", "Packaging"],
  totalCost: ["SUMA KOSZTÓW", "TOTAL COST"],
  priceTable: ["Tabela cen", "Price table"],
  priceLevel: ["POZIOM CENY", "PRICE LEVEL"],
  pricePerUnit: ["CENA / SZT.", "PRICE / UNIT"],
  unitCost: ["Koszt jednostkowy", "Unit cost"],
  minPrice: ["Cena minimalna", "Minimum price"],
  catalogPrice: ["Cena katalogowa", "Catalog price"],
  suggestedPrice: ["Cena sugerowana", "Suggested price"],
  marginPrice: ["Cena z marżą", "Price with margin"],
  grossPrice: ["Cena brutto (VAT 23%)", "Gross price (VAT 23%)"],
  tiers: ["Tiery ilościowe", "Quantity tiers"],
  tierDescription: ["OPIS", "DESCRIPTION"],
  gross: ["BRUTTO", "GROSS"],
  preview: ["Podgląd modelu 3D", "3D Model Preview"],
  isometric: ["Izometryczny", "Isometric"],
  front: ["Przedni", "Front"],
  side: ["Boczny", "Side"],
  top: ["Górny", "Top"],
  noViews: ["Brak zrzutów modelu 3D", "No 3D model snapshots"],
  terms: ["Warunki handlowe", "Terms and conditions"],
  totalGross: ["Razem brutto", "Total gross"],
  document: ["Dokument", "Document"],
  invoiceSheet: ["Faktura VAT", "Invoice"],
  correctedInvoice: ["Faktura korygowana", "Corrected invoice"],
  correctionReason: ["Przyczyna korekty", "Reason for correction"],
  beforeCorrection: ["Przed korektą", "Before correction"],
  afterCorrection: ["Po korekcie", "After correction"],
  correctionTotal: ["Kwota korekty", "Correction amount"],
} as const satisfies Record<string, readonly [string, string]>;

export type DocumentTextKey = keyof typeof TEXTS;

const polish = (language: DocumentLanguage) => language === "pl";

/** The document text in Polish for "pl", else in English. */
export function docText(key: DocumentTextKey, language: DocumentLanguage): string {
  return TEXTS[key][polish(language) ? 0 : 1];
}

const TYPE_NAMES: Record<string, readonly [string, string]> = {
  FV: ["Faktura VAT", "VAT Invoice"],
  FK: ["Faktura korygująca", "Corrective invoice"],
  PZ: ["Przyjęcie Zewnętrzne (PZ)", "Goods Received Note (GRN)"],
  WZ: ["Wydanie Zewnętrzne (WZ)", "Goods Issued Note (GIN)"],
  RECEIPT: ["Paragon", "Receipt"],
};

/** The title word of a printed document; types without a name print their code. */
export function documentTypeName(type: string, language: DocumentLanguage): string {
  const names = TYPE_NAMES[type];
  return names ? names[polish(language) ? 0 : 1] : type;
}

const METHODS: Record<string, readonly [string, string]> = {
  transfer: ["przelew", "bank transfer"],
  cash: ["gotówka", "cash"],
  card: ["karta", "card"],
};

export function paymentMethodLabel(method: string | null | undefined, language: DocumentLanguage): string {
  const names = method ? METHODS[method] : undefined;
  return names ? names[polish(language) ? 0 : 1] : (method ?? "");
}

/** "23%", and "zw." for the exempt code -1. */
export function vatRateLabel(rate: number): string {
  return rate === -1 ? "zw." : `${rate}%`;
}

/** The currency code of totals in upper case; PLN reads "zł" in Polish. */
export function currencyLabel(currency: string | null | undefined, language: DocumentLanguage): string {
  const code = (currency ?? "").trim().toUpperCase() || "PLN";
  return code === "PLN" && polish(language) ? "zł" : code;
}

/** The label amounts of a quote carry, whatever its currency. */
export function plnLabel(language: DocumentLanguage): string {
  return polish(language) ? "zł" : "PLN";
}

export const formatMoneyCell = (value: number | null | undefined, language: DocumentLanguage) => formatNumber(value, 2, language);

export function printedDate(value: string | Date | null | undefined, language: DocumentLanguage): string {
  if (value === null || value === undefined || value === "") return MISSING;
  return formatDate(value, language);
}

const ENTITIES: Record<string, string> = { "&": "&amp;", "<": "&lt;", ">": "&gt;", '"': "&quot;", "'": "&#39;" };

/** Any value taken from a record, made safe to place in HTML. */
export function escapeHtml(value: unknown): string {
  if (value === null || value === undefined) return "";
  return String(value).replace(/[&<>"']/g, (c) => ENTITIES[c]);
}
