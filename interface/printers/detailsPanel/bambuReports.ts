// A Bambu Lab printer's MQTT report as a live status record.
import { statusColor, type LiveState, type PrinterLiveStatus } from "../status/liveStatus";

const STATES: Record<string, LiveState> = {
  IDLE: "idle", FINISH: "idle", READY: "idle", RUNNING: "printing", PRINTING: "printing", PREPARE: "printing",
  PAUSE: "paused", PAUSED: "paused", FAILED: "error", ERROR: "error", OFFLINE: "offline",
};

const pick = (o: Record<string, unknown>, a: string, b: string, fallback: number): number => {
  const v = o[a] ?? o[b];
  return typeof v === "number" && Number.isFinite(v) ? v : fallback;
};

/** The record a report means, or null (with the console warning) when it does not parse. */
export function recordOfBambuReport(printerId: string, payload: string, now = new Date()): PrinterLiveStatus | null {
  let parsed: unknown;
  try {
    parsed = JSON.parse(payload);
  } catch {
    console.warn("[useBambuMqtt] Failed to parse MQTT payload:", payload);
    return null;
  }
  if (typeof parsed !== "object" || parsed === null) {
    console.warn("[useBambuMqtt] Failed to parse MQTT payload:", payload);
    return null;
  }
  const root = parsed as Record<string, unknown>;
  const o = (typeof root.print === "object" && root.print !== null ? root.print : root) as Record<string, unknown>;
  const word = String(o.gcode_state ?? o.gcodeState ?? "UNKNOWN").toUpperCase();
  const state = STATES[word] ?? "unknown";
  const remaining = pick(o, "mc_remaining_time", "mcRemainingTime", 0);
  const job = o.subtask_name ?? o.subtaskName;
  return {
    printerId,
    state,
    bedTemp: pick(o, "bed_temper", "bedTemper", 0),
    hotendTemp: pick(o, "nozzle_temper", "nozzleTemper", 0),
    progressPct: pick(o, "mc_percent", "mcPercent", 0),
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
