// Intervals of the signed-in background work (kept apart so the start page can name them without loading it).
export const PRINTER_POLL_INTERVAL_MS = 10_000;
export const DAILY_SUMMARY_CHECK_MS = 3_600_000;
/** The subsystems whose dictionaries the background work's notices name (none yet: they are the shell's). */
export const SIGNED_IN_WORK_TEXTS: readonly string[] = [];
