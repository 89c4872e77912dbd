// Groups of queued models that would share one plate: first fit over plates,
// tallest first, each plate checked by laying its boxes in rows.
import { roundMoney } from "../../shell/money";

export interface SuggestionItem {
  model: string;
  x: number;
  y: number;
  z: number;
  quantity: number;
}

export interface Bed {
  x: number;
  y: number;
  z: number;
}

export interface PlateSuggestion {
  models: { model: string; count: number }[];
  /** Summed footprints over the bed, 0 to 1, four decimals. */
  plateUse: number;
  /** Summed volumes: a rough figure of the plate's print time. */
  printTime: number;
}

/** Whether the boxes fit one plate, laid deepest first in rows left to right. */
export function fitsOnePlate(boxes: SuggestionItem[], bed: Bed): boolean {
  if (boxes.some((b) => b.x > bed.x || b.y > bed.y)) return false;
  if (Math.max(0, ...boxes.map((b) => b.z)) > bed.z) return false;
  const rows: { width: number; depth: number }[] = [];
  for (const box of [...boxes].sort((a, b) => b.y - a.y)) {
    const row = rows[rows.length - 1];
    if (row && row.width + box.x <= bed.x) {
      row.width += box.x;
      row.depth = Math.max(row.depth, box.y);
    } else rows.push({ width: box.x, depth: box.y });
  }
  return rows.reduce((sum, r) => sum + r.depth, 0) <= bed.y;
}

export function suggestPlateBatches(items: SuggestionItem[], bed: Bed): PlateSuggestion[] {
  const units = items
    .filter((i) => i.quantity > 0 && i.z <= bed.z && i.x <= bed.x && i.y <= bed.y)
    .flatMap((i) => Array.from({ length: Math.floor(i.quantity) }, () => i))
    .sort((a, b) => b.z - a.z);
  const plates: SuggestionItem[][] = [];
  for (const unit of units) {
    const plate = plates.find((p) => fitsOnePlate([...p, unit], bed));
    if (plate) plate.push(unit);
    else plates.push([unit]);
  }
  const bedArea = bed.x * bed.y;
  return plates.map((plate) => {
    const counts = new Map<string, number>();
    for (const u of plate) counts.set(u.model, (counts.get(u.model) ?? 0) + 1);
    const area = plate.reduce((sum, u) => sum + u.x * u.y, 0);
    return {
      models: [...counts].map(([model, count]) => ({ model, count })),
      plateUse: bedArea > 0 ? roundMoney(Math.min(1, area / bedArea), 4) : 0,
      printTime: plate.reduce((sum, u) => sum + u.x * u.y * u.z, 0),
    };
  });
}
