import { describe, expect, it } from "vitest";
import type { Assignment, PendingJob, PrinterProfile, SchedulePlan } from "../schedulingTypes";
import { defaultCostSettings, evaluateCost, naiveCost } from "./costOptimizer";

const job = (id: string, minutes: number, grams: number, material = "PLA", color: string | null = "Black"): PendingJob => ({
  id, orderId: null, modelId: "m", modelName: "M", printerId: null, filamentId: null, quantity: 1, durationMinutes: minutes, filamentUsedG: grams,
  priority: "normal", deadline: null, status: "planned", scheduledStart: null, scheduledEnd: null, requiredMaterial: material, requiredColor: color,
  buildVolumeNeeded: { x: 0, y: 0, z: 0 },
});
const printer = (id: string, powerW: number, status: PrinterProfile["status"] = "free"): PrinterProfile => ({
  id, name: id, status, powerW, buildVolume: { x: 220, y: 220, z: 250 }, nozzleDiameter: 0.4, supportedMaterials: ["PLA"],
  currentJobEndTime: null, totalPrintHours: 0, failureRate: 0, scheduledJobs: [], maintenanceDue: null, hourlyRate: 0,
});
const assign = (jobId: string, printerId: string, changeoverMinutes = 0): Assignment => ({
  jobId, printerId, batchId: "b", scheduledStart: "2026-01-01T00:00:00.000Z", scheduledEnd: "2026-01-01T02:00:00.000Z", estimatedCost: 0,
  changeover: changeoverMinutes ? { needed: true, type: "filament_swap", durationMinutes: changeoverMinutes } : { needed: false, type: "none", durationMinutes: 0 },
});
const plan = (assignments: Assignment[]): SchedulePlan => ({ assignments, makespan: 0, printerUtilization: {}, idleGaps: [], changeovers: [] });

describe("pricing a plan", () => {
  it.each<[string, number, number]>([
    // 120 min, 100 g, 300 W: filament 100 x 0.1 = 10; electricity 0.3 kW x 2 h x 1 = 0.60; labour 2 h x 35 = 70; depreciation 2 x 2.5 = 5
    ["no changeover", 0, 85.6],
    // + 15 min changeover: 0.25 h x 35 = 8.75, + 5 g waste x 0.1 = 0.50
    ["a 15-minute changeover", 15, 94.85],
  ])("one job with %s", (_label, changeover, total) => {
    const a = evaluateCost(plan([assign("j", "p", changeover)]), [job("j", 120, 100)], [printer("p", 300)], defaultCostSettings);
    expect(a.totalCost).toBe(total);
    expect(a.costPerJob).toEqual({ j: total });
    expect(a.costBreakdown).toEqual({ filament: 10, electricity: 0.6, labor: 70, depreciation: 5, changeover: changeover ? 9.25 : 0 });
  });

  it("never shows negative savings when the naive plan is cheaper", () => {
    // the plan puts the job on a 1000 W printer; round-robin would use the 100 W one first
    const jobs = [job("j", 60, 0)];
    const printers = [printer("cheap", 100), printer("hungry", 1000)];
    const a = evaluateCost(plan([assign("j", "hungry")]), jobs, printers, defaultCostSettings);
    // plan: 1 kW x 1 h = 1 + 35 + 2.5 = 38.50; naive: 0.1 + 35 + 2.5 = 37.60
    expect(a.totalCost).toBe(38.5);
    expect(naiveCost(jobs, printers, defaultCostSettings)).toBe(37.6);
    expect([a.savingsVsNaive, a.savingsPercent]).toEqual([0, 0]);
  });

  it("the naive plan deals jobs round-robin over printers that are not offline, with changeovers between keys", () => {
    const jobs = [job("a", 60, 0, "PLA", "Black"), job("b", 60, 0, "PLA", "Black"), job("c", 60, 0, "PETG", null)];
    // only "on" takes part: a, b, c in a row; PLA|Black -> PETG| is a change of material type (15 min)
    const printers = [printer("off", 100, "offline"), printer("on", 0)];
    // each job: 200 W default power x 1 h = 0.20 + 35 + 2.50 = 37.70; x 3 = 113.10; changeover 0.25 x 35 + 0.5 = 9.25
    expect(naiveCost(jobs, printers, defaultCostSettings)).toBe(122.35);
    expect(naiveCost(jobs, [printer("off", 100, "offline")], defaultCostSettings)).toBe(0);
  });

  it("takes 0.1 a gram when no filament price is set, never NaN", () => {
    const a = evaluateCost(plan([assign("j", "p")]), [job("j", 60, 10)], [printer("p", 0)],
      { electricity_price_per_kwh: 1, labor_rate_per_hour: 0, depreciation_per_hour: 0 });
    // 10 g x 0.1 = 1; 200 W default x 1 h = 0.20
    expect(a.totalCost).toBe(1.2);
    expect(a.savingsPercent).toBe(0);
  });

  it("gives the zero analysis without assignments or jobs", () => {
    expect(evaluateCost(plan([]), [job("j", 60, 10)], [], defaultCostSettings).totalCost).toBe(0);
    expect(evaluateCost(plan([assign("j", "p")]), [], [], defaultCostSettings).costPerJob).toEqual({});
  });
});
