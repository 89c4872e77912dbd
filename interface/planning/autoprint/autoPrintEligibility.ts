// Whether a printer may start its next unattended print now, and if not, the
// first rule that stands in the way.
import { query } from "../../shell/data";
import { parseDateValue } from "../../shell/format/dates";
import { localMidnight, localMinuteOfDay, parseClockTime } from "../localTime";
import { getAutoPrintConfig } from "./autoPrintConfig";
import { getActiveAutoPrintSession } from "./autoPrintSessions";
import type { AutoPrintConfig, AutoPrintSession, EligibilityResult } from "./autoPrintTypes";

/** Inside a daily window from `start` to `end` (minutes of the day); a start after the end spans midnight. */
export function insideDailyWindow(minute: number, start: number, end: number): boolean {
  return start <= end ? start <= minute && minute < end : minute >= start || minute < end;
}

/** Whole minutes (rounded up) left of a cooldown, or 0 when it has passed. */
export function cooldownMinutesLeft(finishedAt: Date, cooldownMinutes: number, now: Date): number {
  const leftMs = finishedAt.getTime() + cooldownMinutes * 60_000 - now.getTime();
  return leftMs > 0 ? Math.ceil(leftMs / 60_000) : 0;
}

interface JobTimes {
  started_at: string | null;
  finished_at: string | null;
}

/** Hours the printer has printed since local midnight: each job to its finish, one not finished to now. */
function hoursPrintedToday(jobs: JobTimes[], now: Date): number {
  let ms = 0;
  for (const job of jobs) {
    const start = parseDateValue(job.started_at);
    if (!start) continue;
    const end = parseDateValue(job.finished_at) ?? now;
    ms += Math.max(0, end.getTime() - start.getTime());
  }
  return ms / 3_600_000;
}

const deny = (reason: string): EligibilityResult => ({ allowed: false, reason });

export async function checkAutoPrintEligibility(userId: string, printerId: string, now: Date = new Date()): Promise<EligibilityResult> {
  const config = await getAutoPrintConfig(userId, printerId);
  // Without an enabled configuration the session cannot decide: it is not read.
  const session = config?.enabled ? await getActiveAutoPrintSession(userId, printerId) : null;
  return eligibilityFor(userId, printerId, config, session, now);
}

/** The check on a configuration and open session already read; the printer's jobs are read only when they can decide. */
export async function eligibilityFor(
  userId: string, printerId: string, config: AutoPrintConfig | null, session: AutoPrintSession | null, now: Date = new Date(),
): Promise<EligibilityResult> {
  if (!config) return deny("no_config");
  if (!config.enabled) return deny("autoprint_disabled");
  if (session && Number(session.prints_completed) >= config.max_consecutive_prints) return deny("max_consecutive_reached");

  const midnight = localMidnight(now).toISOString();
  const [today, latest] = await Promise.all([
    query<JobTimes & Record<string, unknown>>(
      `SELECT started_at, finished_at FROM print_jobs
        WHERE printer_id = ? AND user_id = ? AND status IN ('finished', 'archived', 'printing')
          AND started_at IS NOT NULL AND julianday(started_at) >= julianday(?)`,
      [printerId, userId, midnight],
    ),
    query<{ finished_at: string }>(
      `SELECT finished_at FROM print_jobs
        WHERE printer_id = ? AND user_id = ? AND status IN ('finished', 'archived') AND finished_at IS NOT NULL AND finished_at <> ''
        ORDER BY julianday(finished_at) DESC LIMIT 1`,
      [printerId, userId],
    ),
  ]);
  if (hoursPrintedToday(today, now) >= config.safety_max_hours_per_day) return deny("safety_max_hours_exceeded");

  const finished = parseDateValue(latest[0]?.finished_at);
  const left = finished ? cooldownMinutesLeft(finished, config.cooldown_minutes, now) : 0;
  if (left > 0) return deny(`cooldown_active (${left} min remaining)`);

  const on = parseClockTime(config.power_on_time);
  const off = parseClockTime(config.power_off_time);
  if (config.power_schedule_enabled && on !== null && off !== null && !insideDailyWindow(localMinuteOfDay(now), on, off)) {
    return deny("outside_power_schedule");
  }
  // No bed check facility exists: a printer that requires one never starts unattended.
  if (config.require_bed_check) return deny("bed_check_required");
  return { allowed: true };
}
