// What the monitor shows of continuous printing for every printer of an account
// (configuration, printer switch and settings, open session, eligibility of the
// next print), read with one statement per kind instead of several per printer.
import { query } from "../../shell/data";
import { SETTINGS_COLUMNS, configFromRow, readQuietHours, settingsFromRow, type ConfigRow, type SettingsRow } from "./autoPrintConfig";
import { eligibilityFor } from "./autoPrintEligibility";
import { SESSION_COLUMNS } from "./autoPrintSessions";
import { OPEN_SESSION_STATUSES, type AutoPrintConfig, type AutoPrintSession, type EligibilityResult, type PrinterAutoPrintSettings } from "./autoPrintTypes";
import { ownedPrinterCondition } from "./ownedPrinter";

export interface AutoPrintView {
  config: AutoPrintConfig | null;
  settings: PrinterAutoPrintSettings | null;
  session: AutoPrintSession | null;
  eligibility: EligibilityResult | null;
}

export const EMPTY_AUTOPRINT_VIEW: AutoPrintView = { config: null, settings: null, session: null, eligibility: null };

/** The view of each of the account's printers, by printer id. */
export async function getAutoPrintViews(userId: string, now: Date = new Date()): Promise<Map<string, AutoPrintView>> {
  const [printers, power, configs, sessions] = await Promise.all([
    query<SettingsRow & Record<string, unknown>>(`SELECT ${SETTINGS_COLUMNS} FROM printers WHERE user_id = ?`, [userId]),
    readQuietHours(),
    query<ConfigRow & Record<string, unknown>>(
      "SELECT c.* FROM autoprint_config c JOIN printers p ON p.id = c.printer_id WHERE p.user_id = ?",
      [userId],
    ),
    // Newest first, so the first row of a printer is the one a printer's own read gives.
    query<AutoPrintSession & Record<string, unknown>>(
      `SELECT ${SESSION_COLUMNS} FROM autoprint_sessions s
        WHERE s.status IN ${OPEN_SESSION_STATUSES} AND ${ownedPrinterCondition("s.printer_id")}
        ORDER BY julianday(s.started_at) DESC, s.rowid DESC`,
      [userId],
    ),
  ]);
  const configOf = new Map(configs.map((c) => [c.printer_id, configFromRow(c)]));
  const sessionOf = new Map<string, AutoPrintSession>();
  for (const s of sessions) if (!sessionOf.has(s.printer_id)) sessionOf.set(s.printer_id, s);
  const views = await Promise.all(
    printers.map(async (p): Promise<[string, AutoPrintView]> => {
      const config = configOf.get(p.id) ?? null;
      const session = sessionOf.get(p.id) ?? null;
      try {
        // Only a printer with AutoPrint configured and on reads its jobs here.
        const eligibility = await eligibilityFor(userId, p.id, config, config?.enabled ? session : null, now);
        return [p.id, { config, settings: settingsFromRow(p, power), session, eligibility }];
      } catch {
        return [p.id, EMPTY_AUTOPRINT_VIEW];
      }
    }),
  );
  return new Map(views);
}
