import { describe, expect, it, vi } from "vitest";
import { groupJobs } from "./batchingAgent";
import type { PendingJob } from "./schedulingTypes";

function job(id: string, durationMinutes: number, extra: Partial<PendingJob> = {}): PendingJob {
  return {
    id, orderId: null, modelId: "", modelName: id, printerId: null, filamentId: null, quantity: 1,
    durationMinutes, filamentUsedG: 20, priority: "normal", deadline: null, status: "planned",
    scheduledStart: null, scheduledEnd: null, requiredMaterial: "PLA", requiredColor: null,
    buildVolumeNeeded: { x: 0, y: 0, z: 0 }, ...extra,
  };
}
const printers = [
  { id: "P1", supportedMaterials: ["PLA", "PETG"] },
  { id: "P2", supportedMaterials: ["pla"] },
];
const shape = (jobs: PendingJob[]) => groupJobs(jobs, printers).map((b) => [b.jobs.map((j) => j.id).join(","), b.totalDurationMinutes]);

describe("groupJobs", () => {
  it.each<[string, number[], [string, number][]]>([
    // 200 + 200 = 400; a third would make 600 > 480 and opens the next
    ["four of 200", [200, 200, 200, 200], [["a0,a1", 400], ["a2,a3", 400]]],
    // 240 + 240 = 480 is not above the limit
    ["two of 240", [240, 240], [["a0,a1", 480]]],
    // 100 + 500 would be 600: closes; 500 alone; then 100 again alone after it (500 + 100 > 480)
    ["one longer than a shift", [100, 500, 100], [["a0", 100], ["a1", 500], ["a2", 100]]],
    // zero and negative minutes are dropped
    ["no time", [0, -5, 30], [["a2", 30]]],
  ])("cuts at 480 minutes: %s", (_label, minutes, expected) => {
    expect(shape(minutes.map((m, i) => job(`a${i}`, m)))).toEqual(expected);
  });

  it("keeps urgent jobs apart and first, groups by material and colour, deadlines first", () => {
    const batches = groupJobs([
      job("n1", 60, { requiredColor: "Red" }),
      job("u1", 60, { priority: "urgent", requiredColor: "red" }),
      job("g1", 60, { requiredMaterial: "PETG", filamentId: "f-petg" }),
      job("n2", 60, { requiredColor: "RED", deadline: "2026-03-05", filamentId: "f-red" }),
      job("n3", 60, { requiredColor: "red", priority: "high" }),
      job("n4", 60, { requiredColor: "red", deadline: "2026-03-04" }),
      job("x1", 60, { requiredMaterial: "" }), // no material: dropped
    ], printers);
    expect(batches.map((b) => [b.jobs.map((j) => j.id).join(","), b.material, b.color, b.priority, b.filamentId, b.compatiblePrinters]))
      .toEqual([
        ["u1", "PLA", "red", 4, "", ["P1", "P2"]],
        // deadlines 03-04 then 03-05, then high before normal; the first filament found is f-red
        ["n4,n2,n3,n1", "PLA", "red", 3, "f-red", ["P1", "P2"]],
        ["g1", "PETG", "", 2, "f-petg", ["P1"]],
      ]);
    // 4 jobs x 20 g
    expect(batches[1].totalFilamentG).toBe(80);
    expect(new Set(batches.map((b) => b.id)).size).toBe(3);
  });

  it("gives no batches for an empty queue and warns on a broken job", () => {
    expect(groupJobs([], printers)).toEqual([]);
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(groupJobs([job("a", 60)], [{ id: "P1", supportedMaterials: null as never }])).toEqual([]);
    expect(warn).toHaveBeenCalledWith("[BatchingAgent] groupJobs failed, returning empty batches:", expect.any(TypeError));
    warn.mockRestore();
  });
});
