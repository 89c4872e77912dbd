import { describe, expect, it, vi } from "vitest";
import {
  changeoverMinutes,
  changeoverType,
  baseMaterialType,
  findIdleGaps,
  quickAssign,
  scheduleJobs,
  type Assignment,
  type JobBatch,
  type PendingJob,
  type PrinterProfile,
} from "./schedulingAgent";

const now = new Date("2026-03-02T08:00:00.000Z");
const at = (hhmm: string) => `2026-03-02T${hhmm}:00.000Z`;

function job(id: string, durationMinutes: number, extra: Partial<PendingJob> = {}): PendingJob {
  return {
    id, orderId: null, modelId: "", modelName: id, printerId: null, filamentId: null, quantity: 1,
    durationMinutes, filamentUsedG: 10, priority: "normal", deadline: null, status: "planned",
    scheduledStart: null, scheduledEnd: null, requiredMaterial: "PLA", requiredColor: null,
    buildVolumeNeeded: { x: 0, y: 0, z: 0 }, ...extra,
  };
}

function batch(id: string, jobs: PendingJob[], filamentId: string, compatiblePrinters: string[], priority = 2): JobBatch {
  return {
    id, jobs, filamentId, material: baseMaterialType(filamentId), color: "", priority, compatiblePrinters,
    totalDurationMinutes: jobs.reduce((s, j) => s + j.durationMinutes, 0), totalFilamentG: 0,
  };
}

function printer(id: string, extra: Partial<PrinterProfile> = {}): PrinterProfile {
  return {
    id, name: `Printer ${id}`, status: "free", powerW: 200, buildVolume: { x: 220, y: 220, z: 250 }, nozzleDiameter: 0.4,
    supportedMaterials: ["PLA", "PETG"], currentJobEndTime: null, totalPrintHours: 0, failureRate: 0,
    scheduledJobs: [], maintenanceDue: null, hourlyRate: 2.7, ...extra,
  };
}

const span = (a: Assignment) => [a.jobId, a.printerId, a.scheduledStart.slice(11, 16), a.scheduledEnd.slice(11, 16)];

describe("changeovers", () => {
  it.each<[string | null | undefined, string, number]>([
    [null, "PLA", 0], // nothing known on the printer
    ["", "ABS", 0],
    ["PLA", "PLA", 0], // same text
    ["PLA Basic", "pla matte", 5], // both base PLA
    ["pla-silk", "PLA_Basic", 5],
    ["PETG", "ASA", 30], // incompatible pair
    ["ABS", "PLA", 30], // pairs work in both orders
    ["PLA", "ABS", 30],
    ["PETG", "PLA", 15], // different, compatible
    ["TPU", "PC", 30],
    ["PLA", "Nylon", 30],
    // two UUIDs: first hyphen pieces 3F2A9C1E / 7B10D4AA differ, no incompatible pair
    ["3f2a9c1e-0000-4000-8000-000000000001", "7b10d4aa-0000-4000-8000-000000000002", 15],
  ])("%s -> %s: %i min", (from, to, minutes) => expect(changeoverMinutes(from, to)).toBe(minutes));

  it.each([
    ["  pla basic ", "PLA"], ["-PLA", "-PLA"], ["PETG-CF", "PETG"], ["", ""],
  ])("base type of %j is %j", (label, base) => expect(baseMaterialType(label)).toBe(base));

  it.each([
    ["PLA-red", "PLA-blue", "filament_swap"], ["PLA-red", "ABS", "bed_clean"], ["PETG", "PLA", "nozzle_change"],
  ])("%s -> %s is a %s", (from, to, type) => expect(changeoverType(from, to)).toBe(type));
});

describe("scheduleJobs", () => {
  // P1 idle, failure 0; P2 prints until 09:00, failure 0.1, the only ABS printer.
  const p1 = printer("P1");
  const p2 = printer("P2", { failureRate: 0.1, status: "printing", currentJobEndTime: at("09:00"), supportedMaterials: ["PLA", "PETG", "ABS"] });
  const A = batch("A", [job("j1", 120), job("j2", 60)], "PLA-red", ["P1", "P2"]);
  const B = batch("B", [job("j3", 90, { priority: "urgent" })], "PLA-red", ["P1", "P2"], 4);
  const C = batch("C", [job("j4", 200, { requiredMaterial: "ABS" })], "ABS-black", ["P2"]);
  const D = batch("D", [job("j5", 30)], "PLA-blue", ["P1", "P2"]);

  it("places five jobs on two printers with a material change, by hand", () => {
    const plan = scheduleJobs({ batches: [A, B, C, D], printers: [p1, p2] }, now);
    // Order: B (urgent) 90, then normal by length: C 200, A 180, D 30.
    // B: P1 0 + 90*0 = 0 beats P2 0 + 90*0.1 = 9 -> P1 08:00-09:30.
    // C: only P2, free at 09:00 -> 09:00-12:20 (200 min).
    // A: P1 PLA-red->PLA-red 0 beats P2 ABS->PLA 30 + 180*0.1 = 48 -> P1 09:30-11:30, 11:30-12:30.
    // D: P1 PLA-red->PLA-blue 5 beats P2 30 + 3 = 33 -> P1 after a 5 min swap: 12:35-13:05.
    expect(plan.assignments.map(span)).toEqual([
      ["j3", "P1", "08:00", "09:30"], ["j1", "P1", "09:30", "11:30"], ["j2", "P1", "11:30", "12:30"],
      ["j5", "P1", "12:35", "13:05"], ["j4", "P2", "09:00", "12:20"],
    ]);
    expect(plan.assignments.map((a) => a.batchId)).toEqual(["B", "A", "A", "D", "C"]);
    expect(plan.assignments[3].changeover).toEqual({ needed: true, type: "filament_swap", durationMinutes: 5 });
    expect(plan.assignments[2].changeover).toEqual({ needed: false, type: "none", durationMinutes: 0 });
    expect(plan.changeovers).toEqual([{ printerId: "P1", fromFilament: "PLA-red", toFilament: "PLA-blue", type: "filament_swap", durationMinutes: 5 }]);
    // 08:00 to 13:05 = 305 min; P1 busy 90+120+60+30 = 300, P2 200.
    expect(plan.makespan).toBe(305);
    expect(plan.printerUtilization).toEqual({ P1: 300 / 305, P2: 200 / 305 });
    // 12:30 -> 12:35 is the swap itself, so no idle time.
    expect(plan.idleGaps).toEqual([]);
    expect(plan.assignments.every((a) => a.estimatedCost === 0)).toBe(true);
  });

  it("records a nozzle change and a bed clean with their minutes", () => {
    const E = batch("E", [job("j6", 60)], "PETG-grey", ["P1"]);
    const F = batch("F", [job("j7", 60)], "ABS-white", ["P2"]);
    const plan = scheduleJobs({ batches: [A, E, C, F], printers: [p1, printer("P2", { supportedMaterials: ["ABS"] })] }, now);
    // A 180 on P1 08:00-11:00; C 200 on P2 08:00-11:20; E: PLA-red->PETG-grey 15 -> 11:15; F: ABS->ABS 5 -> 11:25.
    expect(plan.changeovers.map((c) => [c.printerId, c.type, c.durationMinutes])).toEqual([["P1", "nozzle_change", 15], ["P2", "filament_swap", 5]]);
    expect(plan.assignments.map(span)).toEqual([
      ["j1", "P1", "08:00", "10:00"], ["j2", "P1", "10:00", "11:00"], ["j6", "P1", "11:15", "12:15"],
      ["j4", "P2", "08:00", "11:20"], ["j7", "P2", "11:25", "12:25"],
    ]);
    const G = batch("G", [job("j8", 30)], "PLA-red", ["P1"]);
    const H = batch("H", [job("j9", 30)], "ABS-x", ["P1"]);
    // PLA-red -> ABS-x on one printer: 30 min, bed clean
    expect(scheduleJobs({ batches: [G, H], printers: [printer("P1")] }, now).changeovers[0]).toMatchObject({ type: "bed_clean", durationMinutes: 30 });
  });

  it("leaves out a batch that no usable printer can take", () => {
    const lonely = batch("L", [job("jx", 60)], "PLA-red", ["P3"]);
    const nobody = batch("N", [job("jy", 60)], "PLA-red", []);
    const plan = scheduleJobs({
      batches: [lonely, nobody, D],
      printers: [printer("P3", { status: "maintenance" }), printer("P4", { status: "offline" }), p1],
    }, now);
    expect(plan.assignments.map(span)).toEqual([["j5", "P1", "08:00", "08:30"]]);
    // the maintenance printer counts as usable (0), the offline one takes no part
    expect(plan.printerUtilization).toEqual({ P3: 0, P1: 1 });
  });

  it("sends same-filament batches of two idle printers with failure 0 all to the first", () => {
    const plan = scheduleJobs({ batches: [A, batch("A2", [job("k1", 60)], "PLA-red", ["P1", "P2"]), batch("A3", [job("k2", 30)], "PLA-red", ["P1", "P2"])], printers: [p1, printer("P2")] }, now);
    // 180 + 60 + 30 back to back on P1: 08:00 .. 12:30
    expect(plan.assignments.map((a) => a.printerId)).toEqual(["P1", "P1", "P1", "P1"]);
    expect(plan.assignments.at(-1)?.scheduledEnd).toBe(at("12:30"));
    expect(plan.printerUtilization).toEqual({ P1: 1, P2: 0 });
  });

  it("starts a busy printer when its job ends if its score is lower", () => {
    // P1 idle but fails 50 %: 60*0.5 = 30; P2 ends at 10:00 with failure 0: score 0.
    const plan = scheduleJobs({
      batches: [batch("X", [job("jz", 60)], "PLA-red", ["P1", "P2"])],
      printers: [printer("P1", { failureRate: 0.5 }), printer("P2", { currentJobEndTime: at("10:00") })],
    }, now);
    expect(plan.assignments.map(span)).toEqual([["jz", "P2", "10:00", "11:00"]]);
    // one assignment: makespan = its 60 minutes, its printer 1
    expect(plan.makespan).toBe(60);
    expect(plan.printerUtilization).toEqual({ P1: 0, P2: 1 });
  });

  it("starts a printer whose running job should already have ended now, never at that past end", () => {
    const plan = scheduleJobs({ batches: [batch("Y", [job("jp", 30)], "PLA-red", ["P1"])], printers: [printer("P1", { currentJobEndTime: at("05:00") })] }, now);
    expect(plan.assignments.map(span)).toEqual([["jp", "P1", "08:00", "08:30"]]);
  });

  it("gives the empty plan for an empty queue, no printers, only offline printers or a broken input", () => {
    const empty = { assignments: [], makespan: 0, printerUtilization: {}, idleGaps: [], changeovers: [] };
    expect(scheduleJobs({ batches: [], printers: [p1] }, now)).toEqual(empty);
    expect(scheduleJobs({ batches: [A], printers: [] }, now)).toEqual(empty);
    expect(scheduleJobs({ batches: [A], printers: [printer("P1", { status: "offline" })] }, now)).toEqual(empty);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(scheduleJobs({ batches: [A], printers: [printer("P1", { currentJobEndTime: "soon" })] }, now)).toEqual(empty);
    // a job without a valid duration inside a batch that claims 60 minutes
    const broken = { ...batch("Z", [job("jn", Number.NaN)], "PLA", ["P1"]), totalDurationMinutes: 60 };
    expect(scheduleJobs({ batches: [broken], printers: [p1] }, now)).toEqual(empty);
    // a score of NaN would silently drop every batch; it is a failure instead
    expect(scheduleJobs({ batches: [A], printers: [printer("P1", { failureRate: Number.NaN })] }, now)).toEqual(empty);
    expect(scheduleJobs({ batches: [{ ...A, totalDurationMinutes: Number.NaN }], printers: [p1] }, now)).toEqual(empty);
    expect(warn.mock.calls.map((c) => String(c[1]))).toEqual([
      "Error: End time of printer P1 is not an instant: soon",
      "Error: Job jn has no valid duration: NaN",
      "Error: Printer P1 has no valid failure rate: NaN",
      "Error: Batch A has no valid duration: NaN",
    ]);
    expect(warn.mock.calls.every((c) => c[0] === "[SchedulingAgent] scheduleJobs failed, returning empty plan:")).toBe(true);
    warn.mockRestore();
  });
});

describe("idle gaps", () => {
  const a = (jobId: string, start: string, end: string, changeover = 0): Assignment => ({
    jobId, printerId: "P1", batchId: "b", scheduledStart: at(start), scheduledEnd: at(end), estimatedCost: 0,
    changeover: { needed: changeover > 0, type: changeover > 0 ? "filament_swap" : "none", durationMinutes: changeover },
  });

  it("counts the time between neighbours, changeovers deducted, in start order", () => {
    const gaps = findIdleGaps(["P1", "P2"], [
      a("c", "10:00", "11:00"), // touches b: no gap
      a("b", "09:30", "10:00", 10), // 09:00 -> 09:30 = 30 min, less a 10 min swap = 20
      a("a", "08:00", "09:00"),
      a("d", "11:05", "12:00", 15), // 5 min gap, 15 min swap: nothing idle
      a("e", "12:30", "13:00"), // 30 min
      { ...a("other", "07:00", "07:30"), printerId: "P9" }, // not one of the printers asked about
    ]);
    expect(gaps).toEqual([
      { printerId: "P1", start: at("09:00"), end: at("09:30"), durationMinutes: 20 },
      { printerId: "P1", start: at("12:00"), end: at("12:30"), durationMinutes: 30 },
    ]);
  });
});

describe("quickAssign", () => {
  const printing = { id: "busy", name: "Prusa", status: "printing" as const, supportedMaterials: ["pla", "PETG"], currentJobEndTime: "2026-03-02T12:00:00.000Z" };
  const idle = { id: "idle", name: "Bambu", status: "free" as const, supportedMaterials: ["PLA"], currentJobEndTime: null };
  const j = { id: "q1", requiredMaterial: "PLA", durationMinutes: 45 };

  it.each<[string, Date, string, string, string]>([
    // before noon: the idle printer is free now (10:00) and wins
    ["before noon", new Date("2026-03-02T10:00:00.000Z"), "idle", "10:00", "10:45"],
    // after noon: the printing one's end (12:00) has passed, so both are free now (13:00) and the
    // earlier in the list wins; nothing is planned to start before the moment of planning
    ["after noon", new Date("2026-03-02T13:00:00.000Z"), "busy", "13:00", "13:45"],
  ])("%s picks the printer free first", (_label, when, id, start, end) => {
    const r = quickAssign(j, [printing, idle], when);
    expect(r.assignments.map(span)).toEqual([["q1", id, start, end]]);
    expect(r.message).toBe(`Assigned to ${id === "idle" ? "Bambu" : "Prusa"}`);
    expect(r.assignments[0]).toMatchObject({ estimatedCost: 0, changeover: { needed: false, type: "none", durationMinutes: 0 } });
    expect(r.assignments[0].batchId).toMatch(/^[0-9a-f-]{36}$/);
  });

  it("keeps the earlier printer on a tie", () => {
    const twin = { ...idle, id: "idle2", name: "Twin" };
    expect(quickAssign(j, [idle, twin], now).assignments[0].printerId).toBe("idle");
  });

  it.each<[string, unknown, unknown, string]>([
    ["no job", null, [idle], "No printers available"],
    ["no printers", j, [], "No printers available"],
    ["material nobody has", { ...j, requiredMaterial: "ASA" }, [printing, idle], "No compatible printer available"],
    ["only maintenance and offline", j, [{ ...idle, status: "maintenance" }, { ...idle, status: "offline" }], "No compatible printer available"],
    ["a broken end time", j, [{ ...idle, currentJobEndTime: "later" }], "Quick assign failed: End time of printer idle is not an instant: later"],
  ])("%s: %s", (_label, theJob, printers, message) => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(quickAssign(theJob as never, printers as never, now)).toEqual({ assignments: [], message });
    warn.mockRestore();
  });
});
