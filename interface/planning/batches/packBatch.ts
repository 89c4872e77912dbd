// Shelf packing of a batch's units on a printer's bed, with a margin around
// each box and, when asked, several layers. Shelves never grow: a unit joins a
// shelf only when it is no deeper than the shelf.
import { roundMoney } from "../../shell/money";
import { defaultNestingConfig, type NestingConfig, type NestingItem, type NestingPacking } from "./nestingTypes";

interface PackShelf {
  offset: number;
  height: number;
  cursor: number;
}

function sortKey(item: NestingItem, strategy: string): number | null {
  const x = Number(item.bbox_x_mm);
  const y = Number(item.bbox_y_mm);
  if (strategy === "height_desc") return y;
  if (strategy === "area_desc") return x * y;
  if (strategy === "longest_side") return Math.max(x, y);
  return null;
}

/** The item indices in packing order: by the strategy, ties by priority, highest first. */
export function packingOrder(items: NestingItem[], strategy: string): number[] {
  const order = items.map((_, i) => i);
  if (sortKey(items[0] ?? ({} as NestingItem), strategy) === null) return order;
  return order.sort((a, b) => {
    const byKey = (sortKey(items[b], strategy) ?? 0) - (sortKey(items[a], strategy) ?? 0);
    return byKey !== 0 ? byKey : Number(items[b].priority ?? 0) - Number(items[a].priority ?? 0);
  });
}

export function packBatch(items: NestingItem[], bedWidth: number, bedDepth: number, config: NestingConfig = defaultNestingConfig): NestingPacking {
  const result: NestingPacking = { placements: [], utilization_pct: 0, total_items_placed: 0, items_overflow: 0, estimated_time_min: 0 };
  if (!items.length) return result;
  const margin = Number(config.margin_mm ?? 0);
  const layers: PackShelf[][] = Array.from({ length: Math.max(1, Math.floor(config.max_layers || 1)) }, () => []);
  let area = 0;
  let hours = 0;
  let layersUsed = 0;
  for (const index of packingOrder(items, config.sort_strategy)) {
    const item = items[index];
    const x = Number(item.bbox_x_mm);
    const y = Number(item.bbox_y_mm);
    const canTurn = Boolean(item.rotation_allowed) && config.allow_rotation;
    const turns: [number, number, boolean][] = [[x + margin, y + margin, false]];
    if (canTurn) turns.push([y + margin, x + margin, true]);
    const fitting = turns.filter(([w, d]) => w <= bedWidth && d <= bedDepth);
    for (let unit = 0; unit < Math.max(0, Math.floor(item.quantity)); unit++) {
      const spot = fitting.length ? place(layers, fitting, bedWidth, bedDepth) : null;
      if (!spot) {
        result.items_overflow += 1;
        continue;
      }
      result.placements.push({ item_index: index, ...spot });
      layersUsed = Math.max(layersUsed, spot.layer + 1);
      area += x * y;
      hours += Number(item.bbox_z_mm) * 0.5;
    }
  }
  result.total_items_placed = result.placements.length;
  const bedArea = bedWidth * bedDepth;
  result.utilization_pct = result.placements.length && bedArea > 0 ? roundMoney((area / (bedArea * layersUsed)) * 100) : 0;
  result.estimated_time_min = roundMoney(hours);
  return result;
}

function place(
  layers: PackShelf[][],
  turns: [number, number, boolean][],
  bedWidth: number,
  bedDepth: number,
): { x_mm: number; y_mm: number; rotated: boolean; layer: number } | null {
  for (let layer = 0; layer < layers.length; layer++) {
    const shelves = layers[layer];
    for (const shelf of shelves) {
      for (const [w, d, rotated] of turns) {
        if (shelf.cursor + w <= bedWidth && d <= shelf.height) {
          const x = shelf.cursor;
          shelf.cursor += w;
          return { x_mm: x, y_mm: shelf.offset, rotated, layer };
        }
      }
    }
    const offset = shelves.reduce((sum, s) => sum + s.height, 0);
    for (const [w, d, rotated] of turns) {
      if (w <= bedWidth && offset + d <= bedDepth) {
        shelves.push({ offset, height: d, cursor: w });
        return { x_mm: 0, y_mm: offset, rotated, layer };
      }
    }
  }
  return null;
}
