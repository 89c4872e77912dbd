// The bounds the published e-invoice schemas put on the texts a user types:
// the characters XML 1.0 allows, the lengths of the text types (counted as
// the schema counts them, after its white-space collapse) and the pattern of
// a tax number. The writer and the check share them, so an invoice the
// service would refuse is refused before it is sent, never cut to fit.

/** One of the schema's text types: at most `max` characters once white space is collapsed. */
export interface TextBound {
  /** The element, as the writer names it. */
  element: string;
  /** The field as the document form names it, for messages. */
  label: string;
  max: (fa3: boolean) => number;
}

const upTo = (fa2: number, fa3 = fa2) => (isFa3: boolean) => (isFa3 ? fa3 : fa2);

// TZnakowy holds 256 characters, TZnakowy512 512; the line description grew from the first to the second in FA(3).
export const KSEF_TEXT_BOUNDS = {
  sellerName: { element: "Nazwa", label: "Nazwa sprzedawcy", max: upTo(512) },
  sellerStreet: { element: "AdresL1", label: "Adres sprzedawcy", max: upTo(512) },
  sellerCity: { element: "AdresL2", label: "Kod pocztowy i miejscowość sprzedawcy", max: upTo(512) },
  buyerName: { element: "Nazwa", label: "Nazwa nabywcy", max: upTo(512) },
  buyerStreet: { element: "AdresL1", label: "Adres nabywcy", max: upTo(512) },
  buyerCity: { element: "AdresL2", label: "Kod pocztowy i miejscowość nabywcy", max: upTo(512) },
  number: { element: "P_2", label: "Numer faktury", max: upTo(256) },
  description: { element: "P_7", label: "opis", max: upTo(256, 512) },
  unit: { element: "P_8A", label: "jednostka miary", max: upTo(256) },
  correctionReason: { element: "PrzyczynaKorekty", label: "Przyczyna korekty", max: upTo(256) },
  exemptionBasis: { element: "P_19A", label: "Podstawa zwolnienia z VAT", max: upTo(256) },
  note: { element: "Wartosc", label: "Uwagi", max: upTo(256) },
} satisfies Record<string, TextBound>;

/** Any character outside XML 1.0's Char production (a lone surrogate included). */
const NOT_XML_CHAR = /[^\t\n\r\u0020-\uD7FF\uE000-\uFFFD\u{10000}-\u{10FFFF}]/u;

/** The schema's tax number: ten digits, the first not 0, and not "00" in the second and third place. */
export const NIP_PATTERN = /^[1-9]((\d[1-9])|([1-9]\d))\d{7}$/;

/** Characters the schema counts: white space collapsed to single blanks and trimmed, by code point. */
export const schemaLength = (text: string) => Array.from(text.replace(/[\t\n\r ]+/g, " ").trim()).length;

const codePoint = (char: string) => `U+${char.codePointAt(0)!.toString(16).toUpperCase().padStart(4, "0")}`;

/** The first character XML 1.0 cannot hold, as "U+000B", or null. */
export function invalidXmlChar(text: string): string | null {
  const found = NOT_XML_CHAR.exec(text);
  return found ? codePoint(found[0]) : null;
}

/** What is wrong with a text under its bound (the label leads the message), or null. */
export function textBoundProblem(text: string | null | undefined, bound: TextBound, fa3: boolean, label = bound.label): string | null {
  if (text == null) return null;
  const bad = invalidXmlChar(text);
  if (bad) return `${label} (${bound.element}) zawiera niedozwolony znak ${bad} — usuń go z pola`;
  const length = schemaLength(text);
  const max = bound.max(fa3);
  if (length > max) return `${label} (${bound.element}) ma ${length} znaków, a schemat dopuszcza najwyżej ${max}`;
  return null;
}
