// @vitest-environment jsdom
import { beforeEach, describe, expect, it } from "vitest";
import {
  addSliceHistory, initialPrinterChoice, LAST_PRINTER_KEY, readSliceHistory, rememberPrinterChoice, SLICE_HISTORY_KEY,
  type SliceHistoryEntry,
} from "./sliceHistory";

const entry = (n: number): SliceHistoryEntry => ({
  id: `e${n}`, timestamp: `2026-01-${String(n).padStart(2, "0")}T10:00:00Z`, slicerName: "P", modelName: `m${n}`, profileName: "(default)",
  result: { success: true, gcodeFile: `/g/${n}.gcode`, printTimeMinutes: n },
});

beforeEach(() => localStorage.clear());

describe("slice history", () => {
  it("the eleventh slice pushes the oldest out; the newest stands first", () => {
    for (let n = 1; n <= 11; n++) addSliceHistory(entry(n));
    const ids = readSliceHistory().map((e) => e.id);
    expect(ids).toEqual(["e11", "e10", "e9", "e8", "e7", "e6", "e5", "e4", "e3", "e2"]);
  });

  it.each([["not json {"], ["{\"an\":\"object\"}"], ["null"]])("an unreadable value %s reads as empty and is replaced on the next slice", (stored) => {
    localStorage.setItem(SLICE_HISTORY_KEY, stored);
    expect(readSliceHistory()).toEqual([]);
    expect(addSliceHistory(entry(1)).map((e) => e.id)).toEqual(["e1"]);
  });
});

describe("printer choice", () => {
  it.each([
    ["#/slicers?printer=p-1", "stored", "p-1"],
    ["#/slicers?tab=x&printer=p-2", null, "p-2"],
    ["#/slicers", "stored", "stored"],
    ["#/slicers?printer=", "stored", "stored"],
    ["#/slicers", null, ""],
  ])("address %s with stored %s chooses %j", (hash, stored, choice) => {
    if (stored) localStorage.setItem(LAST_PRINTER_KEY, stored);
    expect(initialPrinterChoice(hash)).toBe(choice);
  });

  it("an empty choice is not stored", () => {
    rememberPrinterChoice("p-9");
    rememberPrinterChoice("");
    expect(localStorage.getItem(LAST_PRINTER_KEY)).toBe("p-9");
  });
});
