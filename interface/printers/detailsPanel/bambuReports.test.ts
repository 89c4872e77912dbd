// Bambu Lab reports as live records, with the fields' alternative names.
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { PrinterLiveStatus } from "../status/liveStatus";
import { disconnectRecord, forgetBambuReportsForTests, recordOfBambuReport } from "./bambuReports";

const at = new Date("2026-05-01T10:00:00Z");

describe("Bambu Lab reports", () => {
  beforeEach(() => forgetBambuReportsForTests());

  it("reads a partial report as a change of the printer's last known state, whatever the spelling", () => {
    const full = { print: { command: "push_status", gcode_state: "RUNNING", mc_percent: 36, mc_remaining_time: 50, subtask_name: "plate_1", bed_temper: 60, nozzle_temper: 220 } };
    const steps: Array<[object, Partial<PrinterLiveStatus>]> = [
      [full, { state: "printing", progressPct: 36, bedTemp: 60, hotendTemp: 220, jobName: "plate_1", remainingMinutes: 50 }],
      [{ print: { command: "push_status", mc_percent: 37 } }, { state: "printing", progressPct: 37, bedTemp: 60, hotendTemp: 220, jobName: "plate_1", remainingMinutes: 50 }],
      [{ print: { command: "push_status", bed_temper: 59.5, mc_remaining_time: 48 } }, { state: "printing", progressPct: 37, bedTemp: 59.5, remainingMinutes: 48 }],
      [{ print: { nozzleTemper: 218 } }, { state: "printing", hotendTemp: 218, bedTemp: 59.5 }],
      [{ print: { gcode_state: "FINISH", mc_percent: 100, mc_remaining_time: 0 } }, { state: "idle", progressPct: 100, remainingMinutes: null, jobName: "plate_1", bedTemp: 59.5 }],
    ];
    for (const [report, expected] of steps) expect(recordOfBambuReport("p1", JSON.stringify(report), at)).toMatchObject(expected);
    // Another printer's reports are its own.
    expect(recordOfBambuReport("p2", JSON.stringify({ print: { mc_percent: 5 } }), at)).toMatchObject({ state: "unknown", bedTemp: 0, progressPct: 5, jobName: null });
    // A report that does not parse leaves the known state as it was.
    const warn = vi.spyOn(console, "warn").mockImplementation(() => {});
    expect(recordOfBambuReport("p1", "{broken", at)).toBeNull();
    warn.mockRestore();
    expect(recordOfBambuReport("p1", JSON.stringify({ print: { command: "push_status" } }), at)).toMatchObject({ state: "idle", progressPct: 100, hotendTemp: 218 });
  });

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
    // A printer that has told nothing yet: the defaults.
    expect(recordOfBambuReport("p-new", "{}", at)).toMatchObject({ state: "unknown", bedTemp: 0, progressPct: 0, jobName: null, cardColor: "green" });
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
