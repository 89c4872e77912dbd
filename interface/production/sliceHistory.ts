// The quick slices of this web view, newest first, kept in its local storage;
// and the printer last chosen on the slicers page.
import type { QuickSliceResult } from "./slicerRuns";

export const SLICE_HISTORY_KEY = "quorvane:slice-history";
export const LAST_PRINTER_KEY = "quorvane:slicers-last-printer";
export const SLICE_HISTORY_LIMIT = 10;

export interface SliceHistoryEntry {
  id: string;
  timestamp: string;
  slicerName: string;
  modelName: string;
  profileName: string;
  result: QuickSliceResult;
}

/** The stored history; an unreadable or missing value gives an empty list. */
export function readSliceHistory(storage: Storage = localStorage): SliceHistoryEntry[] {
  try {
    const parsed: unknown = JSON.parse(storage.getItem(SLICE_HISTORY_KEY) ?? "[]");
    return Array.isArray(parsed) ? (parsed as SliceHistoryEntry[]) : [];
  } catch {
    return [];
  }
}

/** Puts the entry first, keeps the newest ten, stores and answers them. */
export function addSliceHistory(entry: SliceHistoryEntry, storage: Storage = localStorage): SliceHistoryEntry[] {
  const next = [entry, ...readSliceHistory(storage)].slice(0, SLICE_HISTORY_LIMIT);
  storage.setItem(SLICE_HISTORY_KEY, JSON.stringify(next));
  return next;
}

/** The page's printer: the address's "printer" parameter, else the stored choice, else none. */
export function initialPrinterChoice(hash: string, storage: Storage = localStorage): string {
  const at = hash.indexOf("?");
  const fromAddress = at >= 0 ? new URLSearchParams(hash.slice(at + 1)).get("printer") : null;
  return fromAddress || storage.getItem(LAST_PRINTER_KEY) || "";
}

export function rememberPrinterChoice(id: string, storage: Storage = localStorage): void {
  if (id) storage.setItem(LAST_PRINTER_KEY, id);
}
