// A Bambu Lab printer's MQTT report as a live status record. After one full
// report the P1 and A1 series send only the fields that changed, so every
// report is merged into what the printer last told us before it is read.
import { statusColor, type LiveState, type PrinterLiveStatus } from "../status/liveStatus";

const STATES: Record<string, LiveState> = {
  IDLE: "idle", FINISH: "idle", READY: "idle", RUNNING: "printing", PRINTING: "printing", PREPARE: "printing",
  PAUSE: "paused", PAUSED: "paused", FAILED: "error", ERROR: "error", OFFLINE: "offline",
};

type Report = Record<string, unknown>;

/** Per printer, every field its reports have carried so far, each at its latest value. */
const knownReports = new Map<string, Report>();

/** Forgets what the printers reported (a test starts afresh). */
export function forgetBambuReportsForTests(): void {
  knownReports.clear();
}

// The fields read, each with the other spelling some reports use.
const SPELLINGS: ReadonlyArray<readonly [string, string]> = [
  ["gcode_state", "gcodeState"], ["mc_percent", "mcPercent"], ["mc_remaining_time", "mcRemainingTime"], ["subtask_name", "subtaskName"],
  ["bed_temper", "bedTemper"], ["nozzle_temper", "nozzleTemper"], ["big_fan1_speed", "fanSpeed"], ["wifi_signal", "wifiSignal"],
];

/** The report with each field under one name, so that a later report replaces it whatever its spelling. */
function oneSpelling(fields: Report): Report {
  const out = { ...fields };
  for (const [name, other] of SPELLINGS) {
    if (out[name] === undefined && out[other] !== undefined) out[name] = out[other];
    delete out[other];
  }
  return out;
}

const pick = (o: Report, name: string, fallback: number): number => {
  const v = o[name];
  return typeof v === "number" && Number.isFinite(v) ? v : fallback;
};

/** The report's fields: its "print" member when it has one, else the object itself; null when it is no JSON object. */
function reportFields(payload: string): Report | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(payload);
  } catch {
    return null;
  }
  if (typeof parsed !== "object" || parsed === null || Array.isArray(parsed)) return null;
  const root = parsed as Report;
  return (typeof root.print === "object" && root.print !== null && !Array.isArray(root.print) ? root.print : root) as Report;
}

/** The record a report means, or null (with the console warning) when it does not parse. */
export function recordOfBambuReport(printerId: string, payload: string, now = new Date()): PrinterLiveStatus | null {
  const fields = reportFields(payload);
  if (!fields) {
    console.warn("[useBambuMqtt] Failed to parse MQTT payload:", payload);
    return null;
  }
  const o = { ...knownReports.get(printerId), ...oneSpelling(fields) };
  knownReports.set(printerId, o);
  const word = String(o.gcode_state ?? "UNKNOWN").toUpperCase();
  const state = STATES[word] ?? "unknown";
  const remaining = pick(o, "mc_remaining_time", 0);
  const job = o.subtask_name;
  return {
    printerId,
    state,
    bedTemp: pick(o, "bed_temper", 0),
    hotendTemp: pick(o, "nozzle_temper", 0),
    progressPct: pick(o, "mc_percent", 0),
    jobName: typeof job === "string" && job !== "" ? job : null,
    remainingMinutes: remaining > 0 ? remaining : null,
    consecutiveFailures: 0,
    cardColor: statusColor(state, 0),
    lastPollAt: now,
  };
}

export function disconnectRecord(printerId: string, now = new Date()): PrinterLiveStatus {
  return {
    printerId, state: "offline", bedTemp: null, hotendTemp: null, progressPct: null, jobName: null, remainingMinutes: null,
    consecutiveFailures: 1, cardColor: statusColor("offline", 1), lastPollAt: now,
  };
}
