import { describe, expect, it } from "vitest";
import { suggestPlateBatches } from "../queue/plateSuggestions";
import { packBatch } from "./packBatch";
import { layoutOnPlate, nestOnPlates } from "./plateLayout";
import type { LayoutItem, NestingItem } from "./nestingTypes";

const item = (id: string, x: number, y: number, extra: Partial<NestingItem> = {}): NestingItem => ({
  print_job_id: id, model_name: id, bbox_x_mm: x, bbox_y_mm: y, bbox_z_mm: 10, quantity: 1, rotation_allowed: true, priority: 0, ...extra,
});
const box = (id: string, w: number, d: number, quantity = 1): LayoutItem => ({
  id, print_job_id: id, model_name: id, width_mm: w, depth_mm: d, height_mm: 10, quantity, filament_id: null, color: null,
});

describe("batch packing with margins", () => {
  it("puts two 100 mm units on the first shelf and the third on a second one", () => {
    // 220 x 220, margin 5: footprints 105 x 105; 0 and 105 on shelf 0 (210 <= 220), the third at y 105
    const p = packBatch([item("a", 100, 100, { quantity: 3 })], 220, 220);
    expect(p.placements.map((x) => [x.x_mm, x.y_mm, x.rotated])).toEqual([[0, 0, false], [105, 0, false], [0, 105, false]]);
    // 3 x 100 x 100 / 220^2 = 61.98 %; 3 x 10 mm x 0.5 = 15
    expect(p).toMatchObject({ total_items_placed: 3, items_overflow: 0, utilization_pct: 61.98, estimated_time_min: 15 });
  });

  it.each<[string, NestingItem, boolean, number]>([
    // 235 wide unturned; turned 105 x 235 fits a 240 deep bed
    ["a 230 x 100 item turned", item("a", 230, 100), true, 0],
    ["the same item when it may not turn", item("a", 230, 100, { rotation_allowed: false }), false, 1],
  ])("%s", (_label, it1, rotated, overflow) => {
    const p = packBatch([it1], 220, 240);
    expect(p.items_overflow).toBe(overflow);
    if (!overflow) expect(p.placements[0]).toMatchObject({ rotated, x_mm: 0, y_mm: 0 });
  });

  it("orders by the strategy, ties by priority, and fills further layers", () => {
    const items = [item("low", 50, 40, { priority: 1 }), item("deep", 50, 90), item("high", 50, 40, { priority: 5 })];
    expect(packBatch(items, 300, 300).placements.map((p) => p.item_index)).toEqual([1, 2, 0]);
    expect(packBatch(items, 300, 300, { margin_mm: 0, allow_rotation: true, max_layers: 1, sort_strategy: "keep" }).placements.map((p) => p.item_index)).toEqual([0, 1, 2]);
    // a 100 x 100 bed takes one 95 mm unit (100 with margin) per layer: two layers, one overflow
    const layered = packBatch([item("a", 95, 95, { quantity: 3 })], 100, 100, { margin_mm: 5, allow_rotation: true, max_layers: 2, sort_strategy: "height_desc" });
    expect(layered.placements.map((p) => p.layer)).toEqual([0, 1]);
    // 2 x 95^2 / (100^2 x 2 layers) = 90.25 %
    expect([layered.items_overflow, layered.utilization_pct]).toEqual([1, 90.25]);
    expect(packBatch([item("a", 10, 10)], 0, 0)).toMatchObject({ utilization_pct: 0, items_overflow: 1 });
  });
});

describe("one-plate layout and multi-plate nesting", () => {
  it("keeps earlier shelves from growing into later ones", () => {
    // 300 x 300, spacing 5. By depth: 250x100 at (0,0); 100x60 opens shelf 1 at y 105; 150x40 would fit shelf 0 only
    // turned (40 x 150, deeper than shelf 0): it goes to shelf 1 at x 105; 150x30 turned at (260, 105) on the last shelf;
    // 40x20 at (255, 0) on shelf 0
    const l = layoutOnPlate([box("a", 250, 100), box("b", 100, 60), box("c", 150, 40), box("d", 150, 30), box("e", 40, 20)], 300, 300);
    expect(l.placements.map((p) => [p.job_id, p.x_mm, p.y_mm, p.rotated])).toEqual([
      ["a", 0, 0, false], ["b", 0, 105, false], ["c", 105, 105, false], ["d", 260, 105, true], ["e", 255, 0, false],
    ]);
    expect(l.overflow).toEqual([]);
  });

  it("lists a job that fits nowhere once in the overflow, whatever its quantity", () => {
    const l = layoutOnPlate([box("big", 400, 400, 3), box("ok", 10, 10, 2.7), box("none", 10, 10, -2)], 220, 220);
    expect(l.overflow.map((o) => o.print_job_id)).toEqual(["big"]);
    // 2 whole units of 10 x 10 = 200 / 48400 = 0.41 %
    expect([l.placements.length, l.utilization_pct]).toEqual([2, 0.41]);
    expect(layoutOnPlate([], 0, 0).utilization_pct).toBe(0);
  });

  it("nests three 100 mm items on one 220 mm plate and opens plates as needed, ten at most", () => {
    const three = nestOnPlates(["a", "b", "c"].map((id) => ({ id, width: 100, depth: 100 })), { width: 220, depth: 220 });
    expect(three.placements.map((p) => [p.id, p.x, p.y, p.plate])).toEqual([["a", 0, 0, 0], ["b", 105, 0, 0], ["c", 0, 105, 0]]);
    // (3 items - 1 plate) / 3 = 0.6667; 30000 / 48400 = 0.6198
    expect([three.plateCount, three.timeSaving, Number(three.utilization.toFixed(4))]).toEqual([1, 0.6667, 0.6198]);
    // one 200 mm item a plate: 12 items need 12 plates, 10 are opened, 2 stay unplaced; the giant is skipped
    const many = nestOnPlates([{ id: "giant", width: 500, depth: 10 }, ...Array.from({ length: 12 }, (_, i) => ({ id: `p${i}`, width: 200, depth: 200 }))], { width: 220, depth: 220 });
    expect([many.plateCount, many.unplaced]).toEqual([10, ["p10", "p11", "giant"]]);
  });

  it.each<[string, { id: string; width: number; depth: number }[], number, number]>([
    // time saving = (placed - plates used) / placed; what fits nowhere is not printed and saves nothing
    ["two jobs that fit no plate", [{ id: "a", width: 300, depth: 300 }, { id: "b", width: 400, depth: 10 }], 2, 0],
    ["one of two placed", [{ id: "a", width: 100, depth: 100 }, { id: "b", width: 300, depth: 300 }], 1, 0],
    // four 100 mm items a plate: 40 of 44 placed on the 10 plates, (40 - 10) / 40 = 0.75
    ["forty placed on ten plates, four left over", Array.from({ length: 44 }, (_, i) => ({ id: `p${i}`, width: 100, depth: 100 })), 4, 0.75],
    // (3 - 1) / 3 = 0.6667, the giant left out of the count
    ["three sharing a plate beside one that fits nowhere", [..."abc"].map((id) => ({ id, width: 100, depth: 100 })).concat({ id: "g", width: 900, depth: 900 }), 1, 0.6667],
  ])("time saving counts only placed jobs: %s", (_label, items, overflow, saving) => {
    const nest = nestOnPlates(items, { width: 220, depth: 220 });
    expect([nest.unplaced.length, nest.timeSaving]).toEqual([overflow, saving]);
  });

  it.each([1, 2, 3, 4, 5, 6])("never overlaps two boxes or leaves the bed (generated set %i)", (seed) => {
    let s = seed * 7919;
    const random = () => ((s = (s * 48271) % 2147483647) / 2147483647);
    const items = Array.from({ length: 40 }, (_, i) => box(`j${i}`, 5 + Math.floor(random() * 150), 5 + Math.floor(random() * 150)));
    const bed = { width: 250 + Math.floor(random() * 100), depth: 200 + Math.floor(random() * 100) };
    const layouts = [
      layoutOnPlate(items, bed.width, bed.depth).placements.map((p) => ({ plate: 0, x: p.x_mm, y: p.y_mm, w: p.width_mm, d: p.depth_mm })),
      nestOnPlates(items.map((i) => ({ id: i.id, width: i.width_mm, depth: i.depth_mm })), bed).placements.map((p) => ({ plate: p.plate, x: p.x, y: p.y, w: p.width, d: p.depth })),
    ];
    for (const placed of layouts) {
      for (const a of placed) {
        expect(a.x + a.w <= bed.width && a.y + a.d <= bed.depth).toBe(true);
        for (const b of placed) {
          if (a === b || a.plate !== b.plate) continue;
          const apart = a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.d <= b.y || b.y + b.d <= a.y;
          expect(apart, JSON.stringify([a, b])).toBe(true);
        }
      }
    }
  });
});

describe("plate suggestions", () => {
  it("groups units first fit, tallest first, dropping what the bed cannot hold", () => {
    const bed = { x: 220, y: 220, z: 250 };
    const plates = suggestPlateBatches([
      { model: "tall", x: 100, y: 100, z: 200, quantity: 2 },
      { model: "flat", x: 150, y: 100, z: 10, quantity: 2 },
      { model: "too-tall", x: 10, y: 10, z: 300, quantity: 1 },
      { model: "zero", x: 10, y: 10, z: 10, quantity: 0 },
    ], bed);
    // tall, tall side by side (row 200 wide, 100 deep); a flat needs a second row (100 deep): 200 <= 220; the second flat does not fit
    expect(plates.map((p) => p.models)).toEqual([
      [{ model: "tall", count: 2 }, { model: "flat", count: 1 }],
      [{ model: "flat", count: 1 }],
    ]);
    // (2 x 10000 + 15000) / 48400 = 0.7231; 15000 / 48400 = 0.3099
    expect(plates.map((p) => p.plateUse)).toEqual([0.7231, 0.3099]);
    expect(plates[1].printTime).toBe(150 * 100 * 10);
    expect(suggestPlateBatches([], bed)).toEqual([]);
  });
});
