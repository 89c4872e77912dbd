// Rules of the monitor page that need no database.
import type { EligibilityResult } from "../../planning/autoPrint";

export const DEFAULT_RELOAD_SECONDS = 30;
export const MIN_RELOAD_SECONDS = 10;

/** The overview reloads every form interval in seconds, at least 10 (30 while the field holds its default). */
export function reloadIntervalMs(fieldText: string): number {
  const seconds = Number(fieldText);
  if (!Number.isFinite(seconds) || fieldText.trim() === "") return DEFAULT_RELOAD_SECONDS * 1000;
  return Math.max(MIN_RELOAD_SECONDS, seconds) * 1000;
}

export type NextPrintLine =
  | { key: "continuousPrinting.nextPrintReady" }
  | { key: "continuousPrinting.nextPrintIn"; minutes: string }
  | { key: "continuousPrinting.nextPrintBlocked"; reason: string; reasonKey?: string };

/** The reasons the eligibility check gives besides the cooldown, each with its words in the dictionaries. */
export const BLOCKED_REASONS = [
  "no_config", "autoprint_disabled", "max_consecutive_reached", "safety_max_hours_exceeded", "outside_power_schedule", "bed_check_required",
] as const;

export function nextPrintLine(eligibility: EligibilityResult): NextPrintLine {
  if (eligibility.allowed) return { key: "continuousPrinting.nextPrintReady" };
  const reason = eligibility.reason ?? "";
  if (reason.toLowerCase().includes("cooldown")) return { key: "continuousPrinting.nextPrintIn", minutes: reason.match(/\d+/)?.[0] ?? "?" };
  // A reason the check does not give today is shown as it stands.
  const known = (BLOCKED_REASONS as readonly string[]).includes(reason);
  return known ? { key: "continuousPrinting.nextPrintBlocked", reason, reasonKey: `printerMonitor.reason.${reason}` } : { key: "continuousPrinting.nextPrintBlocked", reason };
}

/** Remaining time as "1h 5m", or "45m" under an hour. */
export function remainingText(minutes: number): string {
  const whole = Math.max(0, Math.round(minutes));
  const h = Math.floor(whole / 60);
  return h > 0 ? `${h}h ${whole % 60}m` : `${whole}m`;
}

export const AUTOPRINT_EVENTS: Record<string, string> = {
  session_started: "info", print_started: "info", print_completed: "completed", print_failed: "danger", bed_check_passed: "completed",
  bed_check_failed: "danger", cooldown_started: "new", cooldown_ended: "new", safety_limit_reached: "warning", session_paused: "new",
  session_resumed: "info", session_ended: "new",
};

/** "print_completed" → "continuousPrinting.eventPrintCompleted". */
export const eventTextKey = (word: string) =>
  `continuousPrinting.event${word.split("_").map((p) => p.charAt(0).toUpperCase() + p.slice(1)).join("")}`;
