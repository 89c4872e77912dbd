// The print jobs' rules as tables of hand-computed cases.
import { describe, expect, it } from "vitest";
import { calculateJobCost } from "./costModel";
import {
  emptyPrintJobForm, filamentScore, jobCostInput, matchFilament, matchPrinter, notesWithoutQc, parseJobNumbers,
  quorAssignProposals, readQcRecord, rowActions, slicerImportNotes, weightedUnitCost, workflowSteps, writeQcRecord,
  type PrintJobForm, type QcRecord,
} from "./printJobRules";

const record = (over: Partial<QcRecord> = {}): QcRecord => ({
  visual: "pass", dimensional: "pass", surface: 4, defects: "", notes: "", passed: true, timestamp: "2026-03-01T10:00:00.000Z", inspector: "Ala", ...over,
});

describe("quality-control tag in the notes", () => {
  it("a ']' inside the defects keeps the record and the notes after it whole", () => {
    const notes = writeQcRecord("customer wants [red] parts", record({ defects: "layer shift ] at z=4", passed: false }));
    expect(notes.endsWith("] customer wants [red] parts")).toBe(true);
    expect(readQcRecord(notes)).toMatchObject({ defects: "layer shift ] at z=4", passed: false });
    expect(notesWithoutQc(notes)).toBe("customer wants [red] parts");
  });

  it.each([
    ["", "[QC:{R}]"],
    ["  plain text  ", "[QC:{R}] plain text"],
    // The text after an old tag is kept once, after the new tag.
    ['[QC:{"passed":false}]   keep me', "[QC:{R}] keep me"],
    ['[QC:{"passed":false}] a [QC:{"passed":true}] b', "[QC:{R}] a b"],
    ["[QC:not json] rest", "[QC:{R}] rest"],
  ])("rewriting %j gives %j", (before, after) => {
    const r = record();
    expect(writeQcRecord(before, r)).toBe(after.replace("{R}", JSON.stringify(r)));
  });

  it.each([
    [null, null],
    ["no tag here", null],
    ["[QC:not json] rest", null],
    ["[QC:[1,2]]", null],
    ['[QC:{"passed":true,"defects":"a \\"quoted\\" ] b"}] x', { passed: true, defects: 'a "quoted" ] b' }],
    ['text first [QC:{"passed":false}]', { passed: false }],
    ['[QC:{"passed":true', null],
  ])("reading %j gives %j", (notes, expected) => {
    expect(readQcRecord(notes)).toEqual(expected);
  });
});

describe("progress strip", () => {
  const pass = record();
  const fail = record({ passed: false });
  it.each<[string, QcRecord | null, string[]]>([
    ["queued", null, ["completed", "pending", "pending", "pending", "pending", "pending"]],
    ["printing", null, ["completed", "active", "pending", "pending", "pending", "pending"]],
    ["finished", null, ["completed", "completed", "active", "pending", "pending", "pending"]],
    ["finished", pass, ["completed", "completed", "completed", "pending", "pending", "pending"]],
    ["finished", fail, ["completed", "completed", "failed", "pending", "pending", "pending"]],
    ["archived", null, ["completed", "completed", "skipped", "completed", "completed", "pending"]],
    ["archived", pass, ["completed", "completed", "completed", "completed", "completed", "pending"]],
    ["archived", fail, ["completed", "completed", "failed", "completed", "completed", "pending"]],
    ["printing", pass, ["completed", "active", "pending", "pending", "pending", "pending"]],
    ["requires_manual_review", null, ["completed", "completed", "pending", "pending", "pending", "pending"]],
  ])("%s with %j", (status, qc, steps) => {
    expect(Object.values(workflowSteps(status, qc))).toEqual(steps);
  });
});

describe("row actions", () => {
  it.each<[string, string | null, QcRecord | null, string[]]>([
    ["finished", "m", null, ["qualityCheck", "edit", "delete"]],
    ["finished", "m", record(), ["moveToStock", "toPostproduction", "edit", "delete"]],
    ["finished", "m", record({ passed: false }), ["reprint", "reject", "edit", "delete"]],
    ["queued", "m", null, ["moveToStock", "edit", "delete"]],
    ["archived", "m", null, ["edit", "delete"]],
    // Without a model there is neither quality check nor stock nor post-production.
    ["finished", null, null, ["edit", "delete"]],
    ["queued", null, null, ["edit", "delete"]],
  ])("%s, model %s, QC %j", (status, model, qc, actions) => {
    expect(rowActions({ status, model_id: model }, qc)).toEqual(actions);
  });
});

describe("slicer file matching", () => {
  it.each([
    ["Prusament PETG Galaxy Black", { filamentType: "PETG", filamentName: "Prusament PETG" }, 3 + 5 + 3 + 3],
    ["Generic PLA", { filamentType: "PLA", filamentName: "Generic PLA @MK4" }, 3 + 3 + 3], // "@mk4" is not in the name
    ["ABS white", { filamentType: "PETG" }, 0],
    ["PLA Basic", { filamentName: "bambu_pla-basic" }, 3 + 3], // words split at "_" and "-"
  ])("%s scores %d", (name, meta, score) => {
    expect(filamentScore(name, meta)).toBe(score);
  });

  it("the best score wins, the first on a tie, and nothing scores none", () => {
    const list = [{ id: "a", name: "PLA red" }, { id: "b", name: "PLA blue" }, { id: "c", name: "PETG clear" }];
    expect(matchFilament(list, { filamentType: "PLA" })?.id).toBe("a");
    expect(matchFilament(list, { filamentType: "PETG" })?.id).toBe("c");
    expect(matchFilament(list, { filamentType: "TPU" })).toBeNull();
    expect(matchPrinter([{ name: "Prusa MK4 #1" }, { name: "MK4 #2" }], "MK4")?.name).toBe("Prusa MK4 #1");
    expect(matchPrinter([{ name: "X1C" }], undefined)).toBeNull();
  });

  it("summarises the present items of the file", () => {
    expect(slicerImportNotes({ source: "gcode", fileName: "a.gcode", modelName: "a", slicer: "PrusaSlicer", filamentType: "PETG", layerHeight: 0.2, nozzleTemp: 240, infillPercent: 15 }))
      .toBe("Slicer: PrusaSlicer | Material: PETG | Layer: 0.2mm | Nozzle: 240°C | Infill: 15%");
  });
});

describe("weighted unit cost", () => {
  it.each([
    [6, 5, 4, 10, 7],
    [0, 0, 3, 12, 12],
    [-3, 5, 3, 9, 9], // no pieces left after the addition: the job's cost
    [2, 4, 2, 4, 4],
  ])("%d at %d plus %d at %d costs %d each", (oq, oc, aq, ac, cost) => {
    expect(weightedUnitCost(oq, oc, aq, ac)).toBe(cost);
  });
});

describe("automatic assignment", () => {
  const job = (id: string, filament: string | null, over = {}) => ({ id, status: "queued", printer_id: null, filament_name: filament, duration_minutes: 60, ...over });
  it("two free printers and three queued jobs assign at most two", () => {
    const proposals = quorAssignProposals([job("j1", "PLA red"), job("j2", null), job("j3", "PETG")], [{ id: "p1", name: "A", status: "free" }, { id: "p2", name: "B", status: null }]);
    expect(proposals).toEqual([
      { jobId: "j1", material: "PLA", printerId: "p1" },
      { jobId: "j2", material: "PLA", printerId: "p2" },
      { jobId: "j3", material: "PETG", printerId: null },
    ]);
  });
  it("a filament named after its brand asks for the brand and stays unassigned; busy printers and placed jobs take no part", () => {
    const proposals = quorAssignProposals(
      [job("j1", "Prusament PETG"), job("j2", "PLA", { printer_id: "p9" }), job("j3", "PLA", { status: "printing" }), job("j4", "ASA")],
      [{ id: "busy", name: "Busy", status: "printing" }, { id: "p1", name: "A", status: "free" }],
    );
    expect(proposals).toEqual([
      { jobId: "j1", material: "Prusament", printerId: null },
      { jobId: "j4", material: "ASA", printerId: "p1" },
    ]);
  });
  it("a resin printer (its vat where a nozzle would be) takes resin work only", () => {
    const printers = [{ id: "vat", name: "Saturn", status: "free", nozzle_material: "resin vat" }, { id: "p1", name: "A", status: "free" }];
    expect(quorAssignProposals([job("j1", "PLA red"), job("j2", "Resin grey")], printers)).toEqual([
      { jobId: "j1", material: "PLA", printerId: "p1" },
      { jobId: "j2", material: "Resin", printerId: "vat" },
    ]);
  });
});

describe("the job form as cost input", () => {
  const settings = { hourly_rate: 0, electricity_price_kwh: 1, default_nozzle_wear_cost: 2, default_drying_cost: 1.5, default_margin_percent: 30, setup_cost_per_job: 7 };
  const form = (over: Partial<PrintJobForm> = {}): PrintJobForm => ({ ...emptyPrintJobForm(settings), quantity: 2, filament_used_g: "100", duration_minutes: "120", ...over });
  const filament = { purchase_price: 100, weight_initial_g: 1000, is_abrasive: 1, requires_drying: 1 };
  const printer = { power_w: 200, purchase_price: 3000, expected_lifetime_h: 1500 };

  it("abrasive and drying filaments add their settings; depreciation is price over lifetime", () => {
    const { values, errors } = parseJobNumbers(form());
    expect(errors).toEqual([]);
    expect(jobCostInput(values, filament, printer, settings)).toEqual({
      filamentUsedG: 100, durationMinutes: 120, filamentPricePerGram: 0.1, printerPowerW: 200, quantity: 2,
      extraCost: 0, setupCost: 7, postprocessingCost: 0, qcCost: 0, packagingCost: 0,
      nozzleWearCost: 2, dryingCost: 1.5, printerDepreciationPerHour: 2,
    });
  });

  it.each([
    [{ ...filament, is_abrasive: 0, requires_drying: 0 }, { ...printer, expected_lifetime_h: 0 }, { nozzleWearCost: 0, dryingCost: 0, printerDepreciationPerHour: undefined }],
    [null, null, { filamentPricePerGram: 0, printerPowerW: 0, nozzleWearCost: 0, dryingCost: 0, printerDepreciationPerHour: undefined }],
    [{ ...filament, weight_initial_g: 0 }, { ...printer, purchase_price: null }, { filamentPricePerGram: 0, printerDepreciationPerHour: undefined }],
  ])("filament %j and printer %j give %j", (f, p, part) => {
    expect(jobCostInput(parseJobNumbers(form()).values, f, p, settings)).toMatchObject(part);
  });

  it("a given 0 overrides the setting in the cost model", () => {
    const withSetting = calculateJobCost(jobCostInput(parseJobNumbers(form()).values, null, null, settings), settings);
    const zero = calculateJobCost(jobCostInput(parseJobNumbers(form({ setup_cost: "0" })).values, null, null, settings), settings);
    expect(withSetting.setup_cost).toBe(7);
    expect(zero.setup_cost).toBe(0);
  });

  it.each<[Partial<PrintJobForm>, string[]]>([
    [{ quantity: "two" }, ["quantity"]],
    [{ quantity: "0" }, ["quantity"]],
    [{ quantity: "1.5" }, ["quantity"]],
    [{ quantity: "" }, ["quantity"]],
    [{ extra_cost: "abc", filament_used_g: "-5" }, ["filament_used_g", "extra_cost"]],
    [{ duration_minutes: "Infinity" }, ["duration_minutes"]],
    [{ packaging_cost: "2,50" }, []],
    [{ filament_used_g: "" }, []],
  ])("form %j has errors in %j", (over, errors) => {
    expect(parseJobNumbers(form(over)).errors).toEqual(errors);
  });

  it("new forms take the per-job defaults from the settings", () => {
    expect(emptyPrintJobForm({ setup_cost_per_job: 5, postprocessing_cost_per_unit: "2", qc_cost_per_unit: null, default_packaging_cost: 1 }))
      .toMatchObject({ setup_cost: 5, postprocessing_cost: 2, qc_cost: 0, packaging_cost: 1, extra_cost: 0, quantity: 1, status: "queued" });
  });
});
