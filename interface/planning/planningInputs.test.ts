import { describe, expect, it } from "vitest";
import {
  buildPendingJobs,
  buildPrinterProfiles,
  parseBuildVolume,
  type FilamentRow,
  type PrintJobRow,
  type ProductionOrderRow,
} from "./planningInputs";

const filaments: FilamentRow[] = [
  { id: "f-pla", material: "PLA", color: "Black" },
  { id: "f-petg", material: "petg", color: null },
];

function pj(id: string, extra: Partial<PrintJobRow>): PrintJobRow {
  return {
    id, printer_id: null, model_id: "m1", filament_id: null, status: "finished", failed: 0, quantity: 1,
    duration_minutes: 0, filament_used_g: 0, started_at: null, ...extra,
  };
}
function po(id: string, extra: Partial<ProductionOrderRow> = {}): ProductionOrderRow {
  return {
    id, order_id: null, model_id: "m1", model_name: "Vase", printer_id: null, quantity: 1, status: "planned",
    priority: "normal", scheduled_start: null, scheduled_end: null, due_date: null, ...extra,
  };
}

describe("pending jobs from production orders", () => {
  const history: PrintJobRow[] = [
    // 3 pieces in 90 min = 30 a piece, 60 g = 20 a piece; started first (database time form)
    pj("h1", { quantity: 3, duration_minutes: 90, filament_used_g: 60, filament_id: "f-pla", started_at: "2026-03-01 09:00:00" }),
    // 1 piece, 50 min, 30 g; started later with PETG: the model's filament now
    pj("h2", { duration_minutes: 50, filament_used_g: 30, filament_id: "f-petg", started_at: "2026-03-01T10:00:00.000Z" }),
    // failed and queued jobs do not teach times; a never-started job counts as the oldest
    pj("h3", { duration_minutes: 999, filament_used_g: 999, failed: 1 }),
    pj("h4", { status: "queued", duration_minutes: 999, filament_id: "f-pla" }),
  ];

  it("times each order by one piece of its model's history, times its quantity", () => {
    const [j] = buildPendingJobs([po("o1", { quantity: 4, priority: "URGENT", due_date: "2026-03-10", status: "in_progress" })], history, filaments);
    // per piece: mean(30, 50) = 40 min, mean(20, 30) = 25 g; x 4 = 160 min, 100 g
    expect(j).toMatchObject({
      id: "o1", modelId: "m1", modelName: "Vase", filamentId: "f-petg", quantity: 4, durationMinutes: 160, filamentUsedG: 100,
      priority: "urgent", deadline: "2026-03-10", status: "in_progress", requiredMaterial: "petg", requiredColor: null,
    });
  });

  it.each<[string, Partial<ProductionOrderRow>, Partial<ReturnType<typeof buildPendingJobs>[number]>]>([
    // no history: 60 min and 50 g a piece, PLA, no filament
    ["an unknown model", { model_id: "m9", model_name: null, quantity: 2 },
      { modelName: "Model #m9", durationMinutes: 120, filamentUsedG: 100, filamentId: null, requiredMaterial: "PLA" }],
    ["no model", { model_id: null, model_name: null, priority: "whatever", status: "pending" },
      { modelId: "", modelName: "Model #unknown", priority: "normal", status: "planned", durationMinutes: 60 }],
  ])("falls back for %s", (_label, row, expected) => {
    expect(buildPendingJobs([po("o", row)], history, filaments)[0]).toMatchObject(expected);
  });
});

describe("printer profiles from the print history", () => {
  const now = new Date("2026-03-02T08:00:00.000Z");
  const jobs: PrintJobRow[] = [
    pj("a", { printer_id: "P1", filament_id: "f-pla" }),
    pj("b", { printer_id: "P1", filament_id: "f-petg", status: "archived" }),
    pj("c", { printer_id: "P1", failed: 1, status: "printing" }),
    pj("d", { printer_id: "P1", status: "printing", started_at: "2026-03-02 07:30:00", duration_minutes: 90 }),
    pj("e", { printer_id: "P1", status: "queued" }),
    pj("f", { printer_id: "P2", status: "queued", started_at: "2026-03-02T09:00:00.000Z", duration_minutes: 30 }),
  ];
  const printers = [
    { id: "P1", name: "One", status: "busy", power_w: 250, build_volume: "250x210X210", nozzle_diameter_mm: 0.6, total_print_hours: 12 },
    { id: "P2", name: "Two", status: "Maintenance", power_w: 120, build_volume: "big", nozzle_diameter_mm: null, total_print_hours: null },
  ];

  it("learns materials, failure rate, the running job's end and the hourly rate", () => {
    const [one, two] = buildPrinterProfiles(printers, jobs, filaments, { electricity_price_per_kwh: 0.8 }, now);
    expect(one).toMatchObject({
      status: "free", // "busy" is no planner state
      supportedMaterials: ["PLA", "PETG"],
      failureRate: 0.33, // 1 failed of 2 completed + 1 failed = 1/3
      currentJobEndTime: "2026-03-02T09:00:00.000Z", // 07:30 UTC + 90 min; job c has no start
      buildVolume: { x: 250, y: 210, z: 210 },
      nozzleDiameter: 0.6,
      hourlyRate: 2.7, // 250/1000 x 0.8 + 2.5 = 0.2 + 2.5
    });
    expect(one.scheduledJobs).toEqual([{ jobId: "e", printerId: "P1", start: now.toISOString(), end: now.toISOString(), status: "scheduled" }]);
    expect(two).toMatchObject({
      status: "maintenance",
      supportedMaterials: ["PLA", "PETG", "ABS"], // nothing completed yet
      failureRate: 0,
      currentJobEndTime: null,
      buildVolume: { x: 220, y: 220, z: 250 },
      hourlyRate: 2.6, // 120/1000 x 0.8 + 2.5 = 2.596, to the cent
    });
    expect(two.scheduledJobs[0]).toMatchObject({ start: "2026-03-02T09:00:00.000Z", end: "2026-03-02T09:30:00.000Z" });
  });

  it.each([
    ["a vat for a nozzle, no history", { nozzle_material: "resin vat" }, [], ["RESIN"]],
    ["a vat volume, resin printed", { vat_volume_ml: 250 }, [["f-resin", "finished"]], ["RESIN"]],
    ["a layer exposure; a filament job on its record is no material of its", { default_exposure_s: 2 }, [["f-pla", "finished"]], ["RESIN"]],
    ["a brass nozzle; a resin job on its record is no material of its", { nozzle_material: "brass" }, [["f-resin", "finished"], ["f-petg", "finished"]], ["PETG"]],
  ] as const)("a printer with %s supports %j", (_label, record, history, materials) => {
    const resin = { id: "f-resin", material: "Resin", color: "grey", material_form: "resin" };
    const jobsOf = history.map(([filament, status], i) => pj(`r${i}`, { printer_id: "R", filament_id: filament, status }));
    const row = { id: "R", name: "R", status: "free", power_w: 100, build_volume: null, nozzle_diameter_mm: 0.05, total_print_hours: 0, ...record };
    expect(buildPrinterProfiles([row], jobsOf, [...filaments, resin], {}, now)[0].supportedMaterials).toEqual(materials);
  });

  it.each([
    ["300 x 300 x 400", { x: 300, y: 300, z: 400 }], ["256x256x256x9", { x: 256, y: 256, z: 256 }],
    ["200x200", { x: 220, y: 220, z: 250 }], [null, { x: 220, y: 220, z: 250 }], ["axbxc", { x: 220, y: 220, z: 250 }],
  ])("build volume %j", (text, volume) => expect(parseBuildVolume(text)).toEqual(volume));
});
