// The live status record every poll produces, and the colour rule of the
// fleet's cards.

export type LiveState = "idle" | "printing" | "paused" | "error" | "offline" | "unknown";
export type CardColor = "green" | "yellow" | "red";

export interface PrinterLiveStatus {
  printerId: string;
  state: LiveState;
  bedTemp: number | null;
  hotendTemp: number | null;
  progressPct: number | null;
  jobName: string | null;
  remainingMinutes: number | null;
  consecutiveFailures: number;
  cardColor: CardColor;
  lastPollAt: Date;
}

/** The measurements of a record, as a protocol mapping reads them from a printer's answer. */
export type Reading = Pick<PrinterLiveStatus, "state" | "bedTemp" | "hotendTemp" | "progressPct" | "jobName" | "remainingMinutes">;

export function statusColor(state: string, failures: number): CardColor {
  if (state === "error" || failures >= 3) return "red";
  if (failures >= 1) return "yellow";
  return "green";
}

const noMeasurements = { bedTemp: null, hotendTemp: null, progressPct: null, jobName: null, remainingMinutes: null };

export function offlineRecord(printerId: string, now = new Date()): PrinterLiveStatus {
  return { printerId, state: "offline", ...noMeasurements, consecutiveFailures: 1, cardColor: "red", lastPollAt: now };
}

export function unknownRecord(printerId: string, now = new Date()): PrinterLiveStatus {
  return { printerId, state: "unknown", ...noMeasurements, consecutiveFailures: 0, cardColor: "yellow", lastPollAt: now };
}

/** A successful poll's record: the colour a protocol poll gives before callers recompute it. */
export function recordOf(printerId: string, reading: Reading, now = new Date()): PrinterLiveStatus {
  const cardColor: CardColor = reading.state === "error" ? "red" : reading.state === "printing" ? "green" : "yellow";
  return { printerId, ...reading, consecutiveFailures: 0, cardColor, lastPollAt: now };
}

/** Nearest whole number, halves going up. */
export const roundHalfUp = (value: number): number => Math.floor(value + 0.5);
