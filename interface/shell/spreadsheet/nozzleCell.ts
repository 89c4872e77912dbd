// The printers sheet's nozzle column: the diameter in millimetres and the
// material in words ("0,6mm Stal hartowana", "0.4mm Brass"), as the printers
// page exports it in any interface language.

const MATERIAL_WORDS: Record<string, string> = {
  brass: "brass", "mosiądz": "brass", messing: "brass",
  hardened_steel: "hardened_steel", "hardened steel": "hardened_steel", "stal hartowana": "hardened_steel", "gehärteter stahl": "hardened_steel",
  stainless: "stainless", "stal nierdzewna": "stainless", edelstahl: "stainless",
  ruby: "ruby", rubin: "ruby",
  tungsten: "tungsten", wolfram: "tungsten",
  resin_vat: "resin_vat", "resin vat": "resin_vat", "kuweta żywicy": "resin_vat", harzwanne: "resin_vat",
};

export interface Nozzle {
  diameterMm: number;
  /** The stored material word; null when the cell names none. */
  material: string | null;
}

/** The nozzle a cell describes, or null when it is no diameter in mm followed by a known material. */
export function readNozzleCell(text: string): Nozzle | null {
  const parts = /^(\d+(?:[.,]\d+)?)\s*mm\b\s*(.*)$/i.exec(text.trim());
  if (!parts) return null;
  const diameterMm = Number(parts[1].replace(",", "."));
  if (!(diameterMm > 0)) return null;
  const word = parts[2].trim().toLowerCase().replace(/\s+/g, " ");
  if (word === "") return { diameterMm, material: null };
  const material = Object.hasOwn(MATERIAL_WORDS, word) ? MATERIAL_WORDS[word] : undefined;
  return material ? { diameterMm, material } : null;
}
