// The preview layout of jobs on one plate, and the nesting of a selection over
// as many plates as it needs (at most ten).
import { roundMoney } from "../../shell/money";
import type { LayoutItem, NestingLayout } from "./nestingTypes";
import { fitsEmptyBed, placeOnNewShelf, placeOnPlate, placeOnShelves, type Plate } from "./shelfPlacer";

const units = (quantity: number) => Math.max(0, Math.floor(Number(quantity) || 0));

export function layoutOnPlate(
  items: LayoutItem[],
  bedWidth: number,
  bedDepth: number,
  options: { spacing_mm?: number; allow_rotation?: boolean } = {},
): NestingLayout {
  const spacing = options.spacing_mm ?? 5;
  const allowRotation = options.allow_rotation ?? true;
  const expanded = items.flatMap((item) => Array.from({ length: units(item.quantity) }, () => item));
  expanded.sort((a, b) => Number(b.depth_mm) - Number(a.depth_mm));
  const plate: Plate = { shelves: [] };
  const layout: NestingLayout = { bed_width_mm: bedWidth, bed_depth_mm: bedDepth, placements: [], utilization_pct: 0, overflow: [] };
  let area = 0;
  for (const item of expanded) {
    const spot = placeOnPlate(plate, Number(item.width_mm), Number(item.depth_mm), bedWidth, bedDepth, spacing, allowRotation);
    if (!spot) {
      if (!layout.overflow.some((o) => o.print_job_id === item.print_job_id)) layout.overflow.push(item);
      continue;
    }
    layout.placements.push({ job_id: item.print_job_id, x_mm: spot.x, y_mm: spot.y, rotated: spot.rotated, width_mm: spot.width, depth_mm: spot.depth });
    area += spot.width * spot.depth;
  }
  const bedArea = bedWidth * bedDepth;
  layout.utilization_pct = bedArea > 0 ? roundMoney((area / bedArea) * 100) : 0;
  return layout;
}

export interface NestInput {
  id: string;
  width: number;
  depth: number;
  quantity?: number;
}

export interface NestPlacement {
  id: string;
  x: number;
  y: number;
  width: number;
  depth: number;
  rotation: 0 | 90;
  plate: number;
}

export interface NestResult {
  placements: NestPlacement[];
  /** Items (after expanding quantities) that found no place. */
  unplaced: string[];
  plateCount: number;
  /** Placed area over the used plates' area, 0 to 1. */
  utilization: number;
  /** Share of prints saved by sharing plates: (placed − plates used) / placed, 0 to 1. */
  timeSaving: number;
}

export const MAX_PLATES = 10;

export function nestOnPlates(
  items: NestInput[],
  bed: { width: number; depth: number },
  options: { spacing_mm?: number; allow_rotation?: boolean; max_plates?: number } = {},
): NestResult {
  const spacing = options.spacing_mm ?? 5;
  const allowRotation = options.allow_rotation ?? true;
  const maxPlates = options.max_plates ?? MAX_PLATES;
  const expanded = items.flatMap((item) => Array.from({ length: units(item.quantity ?? 1) }, () => item));
  expanded.sort((a, b) => Number(b.depth) - Number(a.depth));
  const plates: Plate[] = [{ shelves: [] }];
  const result: NestResult = { placements: [], unplaced: [], plateCount: 0, utilization: 0, timeSaving: 0 };
  let area = 0;
  let stopped = false;
  for (const item of expanded) {
    const [w, d] = [Number(item.width), Number(item.depth)];
    let spot = null;
    let plateIndex = -1;
    if (!stopped && fitsEmptyBed(w, d, bed.width, bed.depth, allowRotation)) {
      const args = [w, d, bed.width, bed.depth, spacing, allowRotation] as const;
      for (let p = 0; p < plates.length && !spot; p++) {
        spot = placeOnShelves(plates[p], ...args);
        plateIndex = p;
      }
      if (!spot) {
        plateIndex = plates.length - 1;
        spot = placeOnNewShelf(plates[plateIndex], ...args);
      }
      if (!spot && plates.length >= maxPlates) stopped = true;
      else if (!spot) {
        plates.push({ shelves: [] });
        plateIndex = plates.length - 1;
        spot = placeOnPlate(plates[plateIndex], ...args);
      }
    }
    if (!spot) {
      result.unplaced.push(item.id);
      continue;
    }
    result.placements.push({ id: item.id, x: spot.x, y: spot.y, width: spot.width, depth: spot.depth, rotation: spot.rotated ? 90 : 0, plate: plateIndex });
    area += spot.width * spot.depth;
  }
  const used = new Set(result.placements.map((p) => p.plate)).size;
  result.plateCount = used;
  const bedArea = bed.width * bed.depth;
  result.utilization = used && bedArea > 0 ? Math.min(1, area / (bedArea * used)) : 0;
  // Only what is printed saves time: items left over count for nothing.
  const n = result.placements.length;
  result.timeSaving = n <= 1 ? 0 : roundMoney(Math.min(1, Math.max(0, (n - used) / n)), 4);
  return result;
}
