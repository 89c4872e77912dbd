// GTU codes of the tax file and the keywords of goods listed in annex 15 of
// the VAT act, from which codes are suggested for invoice lines.

export const gtuCodes = Array.from({ length: 13 }, (_, i) => `GTU_${String(i + 1).padStart(2, "0")}`);
/** Goods listed in annex 15 of the VAT act. */
export const annex15GtuCodes = gtuCodes.slice(0, 10);

export type Annex15Category = "electronics" | "metals" | "fuels" | "tobacco" | "waste" | "vehicles" | "construction" | "pharma";

/** Categories in the order they are searched; keywords match lower-case text. */
export const annex15Keywords: readonly { category: Annex15Category; keywords: readonly string[] }[] = [
  { category: "electronics", keywords: ["laptop", "notebook", "telefon", "smartfon", "smartphone", "tablet", "procesor", "cpu", "gpu", "karta graficzna", "dysk", "dysk twardy", "ssd", "hdd", "monitor", "drukarka", "konsola", "aparat", "telewizor", "tv"] },
  { category: "metals", keywords: ["stal", "miedź", "aluminium", "ołów", "cynk", "nikiel", "cyna", "złoto", "srebro", "platyna", "pallad", "złom"] },
  { category: "fuels", keywords: ["paliwo", "benzyna", "diesel", "olej napędowy", "olej opałowy", "gaz lpg"] },
  { category: "tobacco", keywords: ["papierosy", "tytoń", "e-papieros", "liquid"] },
  { category: "waste", keywords: ["odpady", "złom", "surowce wtórne", "makulatura"] },
  { category: "vehicles", keywords: ["samochód", "motocykl", "pojazd", "części samochodowe", "części zamienne do pojazdów"] },
  { category: "construction", keywords: ["roboty budowlane", "usługi budowlane"] },
  { category: "pharma", keywords: ["leki", "wyroby medyczne"] },
];

export const annex15CategoryGtu: Record<Annex15Category, string> = {
  electronics: "GTU_06", metals: "GTU_08", fuels: "GTU_02", tobacco: "GTU_04",
  waste: "GTU_05", vehicles: "GTU_07", construction: "GTU_10", pharma: "GTU_09",
};

/** "GTU_07", "gtu-7", " 7 " → "GTU_07"; anything but 1 to 13 → null. */
export function normalizeGtuCode(text: string | null | undefined): string | null {
  if (typeof text !== "string") return null;
  const rest = text.trim().replace(/^gtu[_-]?/i, "");
  if (!/^\d+$/.test(rest)) return null;
  const n = Number(rest);
  return n >= 1 && n <= 13 ? `GTU_${String(n).padStart(2, "0")}` : null;
}

/** The codes of the categories whose keywords the described lines contain, each once, in category order per line. */
export function suggestGtuCodes(lines: readonly { description?: string | null }[]): string[] {
  const codes: string[] = [];
  for (const line of lines) {
    const text = (line.description ?? "").trim().toLowerCase();
    if (text === "") continue;
    for (const { category, keywords } of annex15Keywords) {
      const code = annex15CategoryGtu[category];
      if (!codes.includes(code) && keywords.some((k) => text.includes(k))) codes.push(code);
    }
  }
  return codes;
}

/** The first keyword of any category, in table order, that the text contains. */
export function firstAnnex15Keyword(text: string): string | null {
  const lower = text.toLowerCase();
  for (const { keywords } of annex15Keywords) for (const k of keywords) if (lower.includes(k)) return k;
  return null;
}

/** Stored form of the selected codes: known codes, normalised, each once, joined by ",". */
export function gtuColumn(codes: readonly string[]): string {
  const kept: string[] = [];
  for (const c of codes) {
    const code = normalizeGtuCode(c);
    if (code && !kept.includes(code)) kept.push(code);
  }
  return kept.join(",");
}
