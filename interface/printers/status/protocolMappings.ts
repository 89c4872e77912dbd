// What each printer protocol's answer means as a live reading. Pure: a body
// that lacks what a protocol needs throws, and the caller turns that into
// the protocol's failure record.
import { roundHalfUp, type LiveState, type Reading } from "./liveStatus";

type Json = Record<string, unknown>;

export class IncompleteAnswer extends Error {
  constructor(what: string) {
    super(`Printer answer is incomplete: ${what}`);
    this.name = "IncompleteAnswer";
  }
}

const isObject = (value: unknown): value is Json => typeof value === "object" && value !== null && !Array.isArray(value);

function at(value: unknown, ...path: string[]): unknown {
  let here = value;
  for (const key of path) {
    if (!isObject(here)) return undefined;
    here = here[key];
  }
  return here;
}

const num = (value: unknown): number | null => (typeof value === "number" && Number.isFinite(value) ? value : null);
const text = (value: unknown): string | null => (typeof value === "string" ? value : null);
const rounded = (value: unknown): number | null => {
  const n = num(value);
  return n === null ? null : roundHalfUp(n);
};
const minutesOfSeconds = (value: unknown): number | null => {
  const n = num(value);
  return n === null ? null : roundHalfUp(n / 60);
};

function requireObject(value: unknown, what: string): Json {
  if (!isObject(value)) throw new IncompleteAnswer(what);
  return value;
}

/** OctoPrint: the /api/printer and /api/job answers together. */
export function readOctoPrint(printerBody: unknown, jobBody: unknown): Reading {
  const printer = requireObject(printerBody, "printer state");
  const job = requireObject(jobBody, "job");
  const flags = at(printer, "state", "flags");
  const flag = (name: string) => at(flags, name) === true;
  const state: LiveState = flag("error") ? "error" : flag("printing") ? "printing" : flag("paused") ? "paused" : "idle";
  return {
    state,
    bedTemp: num(at(printer, "temperature", "bed", "actual")),
    hotendTemp: num(at(printer, "temperature", "tool0", "actual")),
    progressPct: rounded(at(job, "progress", "completion")),
    jobName: text(at(job, "job", "file", "name")),
    remainingMinutes: minutesOfSeconds(at(job, "progress", "printTimeLeft")),
  };
}

const MOONRAKER_STATES: Record<string, LiveState> = { printing: "printing", paused: "paused", error: "error" };

export function readMoonraker(body: unknown): Reading {
  const status = at(body, "result", "status");
  if (!isObject(status)) throw new IncompleteAnswer("result.status");
  const stats = status.print_stats;
  const word = text(at(stats, "state")) ?? "standby";
  const fraction = num(at(status, "display_status", "progress")) ?? num(at(status, "virtual_sdcard", "progress"));
  let remainingMinutes: number | null = null;
  if (isObject(stats) && fraction !== null && fraction > 0.01) {
    const d = num(stats.print_duration) ?? 0;
    remainingMinutes = Math.max(0, roundHalfUp((d / fraction - d) / 60));
  }
  const filename = text(at(stats, "filename"));
  return {
    state: MOONRAKER_STATES[word] ?? "idle",
    bedTemp: num(at(status, "heater_bed", "temperature")),
    hotendTemp: num(at(status, "extruder", "temperature")),
    progressPct: fraction === null ? null : roundHalfUp(fraction * 100),
    jobName: filename ? filename : null,
    remainingMinutes,
  };
}

const BAMBU_STATES: Record<string, LiveState> = { RUNNING: "printing", PAUSE: "paused", FAILED: "error", IDLE: "idle", FINISH: "idle" };

export function readBambu(body: unknown): Reading {
  const print = at(body, "print");
  if (!isObject(print)) throw new IncompleteAnswer("print");
  const word = (text(print.gcode_state) ?? "").toUpperCase();
  return {
    state: BAMBU_STATES[word] ?? "unknown",
    bedTemp: num(print.bed_temper),
    hotendTemp: num(print.nozzle_temper),
    progressPct: num(print.mc_percent),
    jobName: text(print.subtask_name),
    remainingMinutes: num(print.mc_remaining_time),
  };
}

const PRUSA_STATES: Record<string, LiveState> = {
  PRINTING: "printing",
  PAUSED: "paused",
  IDLE: "idle",
  READY: "idle",
  FINISHED: "idle",
  ERROR: "error",
  ATTENTION: "error",
  BUSY: "printing",
};

export function readPrusaLink(body: unknown): Reading {
  const status = requireObject(body, "status");
  const word = (text(at(status, "printer", "state")) ?? "IDLE").toUpperCase();
  return {
    state: PRUSA_STATES[word] ?? "unknown",
    bedTemp: num(at(status, "printer", "temp_bed")),
    hotendTemp: num(at(status, "printer", "temp_nozzle")),
    progressPct: rounded(at(status, "job", "progress")),
    jobName: text(at(status, "job", "name")),
    remainingMinutes: minutesOfSeconds(at(status, "job", "time_remaining")),
  };
}

const ANYCUBIC_STATES: Record<number, LiveState> = { 0: "offline", 1: "idle", 5: "idle", 2: "printing", 3: "paused", 4: "error" };

export function readAnycubicCloud(body: unknown): Reading {
  const data = at(body, "data");
  if (at(body, "code") !== 0 || !isObject(data)) throw new IncompleteAnswer("code 0 with data");
  const code = num(data.status);
  return {
    state: (code !== null && ANYCUBIC_STATES[code]) || "unknown",
    bedTemp: num(data.bed_temp),
    hotendTemp: num(data.nozzle_temp),
    progressPct: rounded(data.progress),
    jobName: text(data.print_name),
    remainingMinutes: minutesOfSeconds(data.remaining_time),
  };
}

const CORE_STATES = new Set<LiveState>(["idle", "printing", "paused", "error", "offline"]);

/** The core's status poll record (snake_case keys). */
export function readCoreStatus(record: unknown): Reading {
  const r = requireObject(record, "status record");
  const word = text(r.status) as LiveState | null;
  return {
    state: word && CORE_STATES.has(word) ? word : "unknown",
    bedTemp: num(r.temperature_bed),
    hotendTemp: num(r.temperature_nozzle),
    progressPct: num(r.progress),
    jobName: text(r.job_name),
    remainingMinutes: num(r.remaining_minutes),
  };
}
