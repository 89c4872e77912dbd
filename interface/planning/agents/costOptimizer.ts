// Prices a plan and compares it with dealing the same jobs round-robin over
// the printers, so a run can say what planning saved.
import { roundMoney } from "../../shell/money";
import { changeoverMinutes } from "../changeovers";
import { changeoverWasteGrams, type PendingJob, type PrinterProfile, type SchedulePlan } from "../schedulingTypes";

export interface CostSettings {
  electricity_price_per_kwh: number;
  labor_rate_per_hour: number;
  depreciation_per_hour: number;
  filament_price_per_g?: number | null;
}

export const defaultCostSettings: Readonly<CostSettings> = Object.freeze({
  electricity_price_per_kwh: 1,
  labor_rate_per_hour: 35,
  depreciation_per_hour: 2.5,
  filament_price_per_g: 0.1,
});

export interface CostBreakdown {
  filament: number;
  electricity: number;
  labor: number;
  depreciation: number;
  changeover: number;
}

export interface CostAnalysis {
  totalCost: number;
  costBreakdown: CostBreakdown;
  costPerJob: Record<string, number>;
  savingsVsNaive: number;
  savingsPercent: number;
}

export function zeroAnalysis(): CostAnalysis {
  return {
    totalCost: 0,
    costBreakdown: { filament: 0, electricity: 0, labor: 0, depreciation: 0, changeover: 0 },
    costPerJob: {},
    savingsVsNaive: 0,
    savingsPercent: 0,
  };
}

const DEFAULT_POWER_W = 200;
// A price "without a default" would be undefined and turn every sum into NaN.
const gramPrice = (s: CostSettings) => Number(s.filament_price_per_g ?? defaultCostSettings.filament_price_per_g);

/** The four running costs of one job on a printer drawing `powerW`. */
function runningCost(job: PendingJob, powerW: number, s: CostSettings): Omit<CostBreakdown, "changeover"> {
  const hours = job.durationMinutes / 60;
  return {
    filament: job.filamentUsedG * gramPrice(s),
    electricity: (powerW / 1000) * hours * s.electricity_price_per_kwh,
    labor: hours * s.labor_rate_per_hour,
    depreciation: hours * s.depreciation_per_hour,
  };
}

const changeoverCost = (minutes: number, s: CostSettings) => (minutes / 60) * s.labor_rate_per_hour + changeoverWasteGrams * gramPrice(s);
const jobKey = (j: PendingJob) => `${j.requiredMaterial}|${j.requiredColor ?? ""}`;

/** What the jobs would cost dealt one by one over the printers that are not offline. */
export function naiveCost(jobs: PendingJob[], printers: PrinterProfile[], s: CostSettings): number {
  const usable = printers.filter((p) => p.status !== "offline");
  if (jobs.length === 0 || usable.length === 0) return 0;
  let total = 0;
  const lastKey = new Map<string, string>();
  jobs.forEach((job, i) => {
    const printer = usable[i % usable.length];
    const parts = runningCost(job, printer.powerW || DEFAULT_POWER_W, s);
    total += parts.filament + parts.electricity + parts.labor + parts.depreciation;
    const key = jobKey(job);
    const previous = lastKey.get(printer.id);
    if (previous !== undefined && previous !== key) {
      total += changeoverCost(changeoverMinutes(previous, key), s);
    }
    lastKey.set(printer.id, key);
  });
  return roundMoney(total);
}

export function evaluateCost(plan: SchedulePlan, jobs: PendingJob[], printers: PrinterProfile[], settings: CostSettings): CostAnalysis {
  try {
    if (!plan.assignments.length || !jobs.length) return zeroAnalysis();
    const byId = new Map(jobs.map((j) => [j.id, j]));
    const power = new Map(printers.map((p) => [p.id, p.powerW]));
    const sum: CostBreakdown = { filament: 0, electricity: 0, labor: 0, depreciation: 0, changeover: 0 };
    const costPerJob: Record<string, number> = {};
    for (const a of plan.assignments) {
      const job = byId.get(a.jobId);
      if (!job) continue;
      const parts = runningCost(job, power.get(a.printerId) || DEFAULT_POWER_W, settings);
      const changeover = a.changeover.needed ? changeoverCost(a.changeover.durationMinutes, settings) : 0;
      sum.filament += parts.filament;
      sum.electricity += parts.electricity;
      sum.labor += parts.labor;
      sum.depreciation += parts.depreciation;
      sum.changeover += changeover;
      costPerJob[a.jobId] = roundMoney(parts.filament + parts.electricity + parts.labor + parts.depreciation + changeover);
    }
    const totalCost = roundMoney(sum.filament + sum.electricity + sum.labor + sum.depreciation + sum.changeover);
    const naive = naiveCost(jobs, printers, settings);
    return {
      totalCost,
      costBreakdown: {
        filament: roundMoney(sum.filament),
        electricity: roundMoney(sum.electricity),
        labor: roundMoney(sum.labor),
        depreciation: roundMoney(sum.depreciation),
        changeover: roundMoney(sum.changeover),
      },
      costPerJob,
      savingsVsNaive: Math.max(0, roundMoney(naive - totalCost)),
      savingsPercent: naive === 0 ? 0 : Math.max(0, roundMoney(((naive - totalCost) / naive) * 100)),
    };
  } catch (error) {
    console.warn("[CostOptimizer] evaluateCost failed, returning zero costs:", error);
    return zeroAnalysis();
  }
}
