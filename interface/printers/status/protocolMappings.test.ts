// The protocol answers read as live readings, with the hand-computed values
// the printers' answers give.
import { describe, expect, it } from "vitest";
import { statusColor } from "./liveStatus";
import { readAnycubicCloud, readBambu, readCoreStatus, readMoonraker, readOctoPrint, readPrusaLink } from "./protocolMappings";

describe("status colour", () => {
  it.each([
    ["idle", 0, "green"],
    ["unknown", 0, "green"],
    ["offline", 0, "green"],
    ["idle", 2, "yellow"],
    ["offline", 1, "yellow"],
    ["printing", 3, "red"],
    ["error", 0, "red"],
  ])("%s with %i failures is %s", (state, failures, colour) => {
    expect(statusColor(state, failures)).toBe(colour);
  });
});

describe("protocol readings", () => {
  it("OctoPrint: flags in order error, printing, paused; completion and time left rounded half up", () => {
    const printer = (flags: object) => ({ state: { flags }, temperature: { bed: { actual: 60.2 }, tool0: { actual: 214.8 } } });
    const job = { job: { file: { name: "benchy.gcode" } }, progress: { completion: 42.5, printTimeLeft: 90 } };
    expect(readOctoPrint(printer({ error: true, printing: true }), job)).toEqual({
      state: "error", bedTemp: 60.2, hotendTemp: 214.8, progressPct: 43, jobName: "benchy.gcode", remainingMinutes: 2,
    });
    expect(readOctoPrint(printer({ printing: true, paused: true }), job).state).toBe("printing");
    expect(readOctoPrint(printer({ paused: true }), job).state).toBe("paused");
    expect(readOctoPrint({}, {})).toEqual({ state: "idle", bedTemp: null, hotendTemp: null, progressPct: null, jobName: null, remainingMinutes: null });
    expect(() => readOctoPrint("<html>", job)).toThrow(/incomplete/);
  });

  it.each([
    // [print_stats, display fraction, sdcard fraction, state, progress, remaining]
    [{ state: "printing", print_duration: 600, filename: "a.gcode" }, 0.5, undefined, "printing", 50, 10],
    [{ state: "printing", print_duration: 600, filename: "a.gcode" }, 0.005, undefined, "printing", 1, null],
    [{ state: "paused", print_duration: 100 }, undefined, 0.25, "paused", 25, 5],
    [{ state: "complete", filename: "" }, 1, undefined, "idle", 100, 0],
    [undefined, 0.5, undefined, "idle", 50, null],
    [{ state: "error" }, undefined, undefined, "error", null, null],
  ])("Moonraker %j at %s / %s gives %s, %s %, %s min", (stats, display, sdcard, state, progress, remaining) => {
    const status: Record<string, unknown> = { heater_bed: { temperature: 59 }, extruder: { temperature: 210 } };
    if (stats) status.print_stats = stats;
    if (display !== undefined) status.display_status = { progress: display };
    if (sdcard !== undefined) status.virtual_sdcard = { progress: sdcard };
    const reading = readMoonraker({ result: { status } });
    expect(reading).toMatchObject({ state, progressPct: progress, remainingMinutes: remaining, bedTemp: 59, hotendTemp: 210 });
    expect(reading.jobName).toBe(stats && "filename" in stats && stats.filename ? stats.filename : null);
  });

  it("Moonraker without result.status is incomplete", () => {
    expect(() => readMoonraker({ result: {} })).toThrow(/incomplete/);
  });

  it.each([
    ["running", "printing"],
    ["PAUSE", "paused"],
    ["FAILED", "error"],
    ["FINISH", "idle"],
    ["IDLE", "idle"],
    ["PREPARE", "unknown"],
  ])("Bambu Lab gcode_state %s is %s", (word, state) => {
    const body = { print: { gcode_state: word, bed_temper: 55, nozzle_temper: 220, mc_percent: 37, subtask_name: "plate_1", mc_remaining_time: 48 } };
    expect(readBambu(body)).toEqual({ state, bedTemp: 55, hotendTemp: 220, progressPct: 37, jobName: "plate_1", remainingMinutes: 48 });
    expect(() => readBambu({ nothing: 1 })).toThrow(/incomplete/);
  });

  it.each([
    ["PRINTING", "printing"],
    ["busy", "printing"],
    ["PAUSED", "paused"],
    ["READY", "idle"],
    ["FINISHED", "idle"],
    ["ATTENTION", "error"],
    ["ERROR", "error"],
    ["STOPPED", "unknown"],
    [undefined, "idle"],
  ])("PrusaLink state %s is %s", (word, state) => {
    const body = { printer: { state: word, temp_nozzle: 215.4, temp_bed: 60 }, job: { progress: 12.5, name: "x.bgcode", time_remaining: 1770 } };
    expect(readPrusaLink(body)).toEqual({ state, bedTemp: 60, hotendTemp: 215.4, progressPct: 13, jobName: "x.bgcode", remainingMinutes: 30 });
  });

  it.each([
    [0, "offline"],
    [1, "idle"],
    [5, "idle"],
    [2, "printing"],
    [3, "paused"],
    [4, "error"],
    [9, "unknown"],
    ["2", "unknown"],
  ])("Anycubic cloud status %j is %s", (code, state) => {
    const body = { code: 0, data: { status: code, nozzle_temp: 200, bed_temp: 50, progress: 66.5, print_name: "cube", remaining_time: 150 } };
    expect(readAnycubicCloud(body)).toEqual({ state, bedTemp: 50, hotendTemp: 200, progressPct: 67, jobName: "cube", remainingMinutes: 3 });
  });

  it("Anycubic cloud answers with another code or without data are incomplete", () => {
    expect(() => readAnycubicCloud({ code: 1, data: {} })).toThrow(/incomplete/);
    expect(() => readAnycubicCloud({ code: 0 })).toThrow(/incomplete/);
  });

  it("the core's record keeps its five words and makes any other unknown", () => {
    const record = { status: "printing", temperature_bed: 60, temperature_nozzle: 210, progress: 12, job_name: "j", remaining_minutes: 7 };
    expect(readCoreStatus(record)).toEqual({ state: "printing", bedTemp: 60, hotendTemp: 210, progressPct: 12, jobName: "j", remainingMinutes: 7 });
    expect(readCoreStatus({ ...record, status: "standby" }).state).toBe("unknown");
  });
});
