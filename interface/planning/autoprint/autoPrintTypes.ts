// Records of continuous printing: a printer's configuration, its sessions,
// the answer of the eligibility check and the dashboard's figures.

export interface AutoPrintConfig {
  printer_id: string;
  enabled: boolean;
  max_consecutive_prints: number;
  cooldown_minutes: number;
  require_bed_check: boolean;
  clear_bed_gcode: string | null;
  power_schedule_enabled: boolean;
  /** Local time of day "HH:MM", or null. */
  power_on_time: string | null;
  power_off_time: string | null;
  safety_max_hours_per_day: number;
  updated_at?: string | null;
}

export type AutoPrintSessionStatus = "active" | "paused" | (string & {});

export interface AutoPrintSession {
  id: string;
  printer_id: string;
  started_at: string;
  ended_at: string | null;
  prints_completed: number;
  prints_failed: number;
  total_print_time_min: number;
  status: AutoPrintSessionStatus;
}

export interface EligibilityResult {
  allowed: boolean;
  reason?: string;
}

export interface AutoPrintStats {
  active_sessions: number;
  prints_today: number;
  prints_failed_today: number;
  avg_utilization_pct: number;
  next_scheduled_start: string | null;
}

export interface PrinterAutoPrintSettings {
  printer_id: string;
  enabled: boolean;
  clear_bed_gcode: string | null;
  bed_check_method: "none";
  cool_down_temp: number;
  max_consecutive_prints: number;
  timeout_minutes: number;
  quiet_hours_start: string | null;
  quiet_hours_end: string | null;
}

export interface DailySummary {
  date: string;
  prints_completed: number;
  prints_failed: number;
  total_print_time_hours: number;
  filament_used_g: number;
  revenue_pln: number;
  active_sessions: number;
  emergency_stops: number;
  top_printer?: { name: string; prints: number };
}

/** Session event words this engine writes. */
export const SESSION_EVENTS = ["session_started", "session_ended", "session_paused", "session_resumed"] as const;

/** SQL list of the statuses of a session that has not ended. */
export const OPEN_SESSION_STATUSES = "('active', 'paused')";
