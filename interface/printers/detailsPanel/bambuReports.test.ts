// Bambu Lab reports as live records, with the fields' alternative names.
import { describe, expect, it, vi } from "vitest";
import { disconnectRecord, recordOfBambuReport } from "./bambuReports";

const at = new Date("2026-05-01T10:00:00Z");

describe("Bambu Lab reports", () => {
  it.each([
    ["prepare", "printing"],
    ["RUNNING", "printing"],
    ["FINISH", "idle"],
    ["READY", "idle"],
    ["PAUSE", "paused"],
    ["FAILED", "error"],
    ["OFFLINE", "offline"],
    ["SLICING", "unknown"],
  ])("gcode_state %s shows as %s", (word, state) => {
    expect(recordOfBambuReport("p1", JSON.stringify({ print: { gcode_state: word } }), at)?.state).toBe(state);
  });

  it("reads the print member or the object itself, under either spelling, with the defaults", () => {
    const nested = recordOfBambuReport("p1", JSON.stringify({ print: { gcode_state: "RUNNING", mc_percent: 37, mc_remaining_time: 48, subtask_name: "plate_1", bed_temper: 55, nozzle_temper: 220 } }), at);
    expect(nested).toEqual({ printerId: "p1", state: "printing", bedTemp: 55, hotendTemp: 220, progressPct: 37, jobName: "plate_1", remainingMinutes: 48, consecutiveFailures: 0, cardColor: "green", lastPollAt: at });
    const flat = recordOfBambuReport("p1", JSON.stringify({ gcodeState: "FAILED", mcPercent: 12, mcRemainingTime: 0, subtaskName: "", bedTemper: 30, nozzleTemper: 40 }), at);
    expect(flat).toEqual({ printerId: "p1", state: "error", bedTemp: 30, hotendTemp: 40, progressPct: 12, jobName: null, remainingMinutes: null, consecutiveFailures: 0, cardColor: "red", lastPollAt: at });
    expect(recordOfBambuReport("p1", "{}", at)).toMatchObject({ state: "unknown", bedTemp: 0, progressPct: 0, jobName: null, cardColor: "green" });
  });

  it("drops a report that is not JSON with a warning, and a disconnect is offline with one failure", () => {
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(recordOfBambuReport("p1", "not json {", at)).toBeNull();
    expect(recordOfBambuReport("p1", "42", at)).toBeNull();
    expect(warn).toHaveBeenCalledWith("[useBambuMqtt] Failed to parse MQTT payload:", "not json {");
    warn.mockRestore();
    expect(disconnectRecord("p1", at)).toMatchObject({ state: "offline", consecutiveFailures: 1, cardColor: "yellow", bedTemp: null });
  });
});
