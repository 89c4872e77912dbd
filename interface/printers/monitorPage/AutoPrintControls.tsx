// The AutoPrint switch, the day's count, the session pill and buttons, and the
// line about the next print, for one printer of the monitor.
import { useTranslation } from "react-i18next";
import { useToast } from "../../shell/notices/ToastProvider";
import {
  endAutoPrintSession, pauseAutoPrintSession, resumeAutoPrintSession, setPrinterAutoPrintEnabled, startAutoPrintSession, type AutoPrintView,
} from "../../planning/autoPrint";
import { nextPrintLine, type NextPrintLine } from "../monitor/monitorRules";

export type { AutoPrintView };

export interface AutoPrintControlsProps {
  accountId: string;
  printerId: string;
  view: AutoPrintView | null;
  printsToday: number;
  canEdit: boolean;
  onChanged(): void;
}

function nextPrintText(line: NextPrintLine, t: (key: string, options?: Record<string, string>) => string): string {
  if (line.key === "continuousPrinting.nextPrintIn") return t(line.key, { minutes: line.minutes });
  if (line.key === "continuousPrinting.nextPrintBlocked") return t(line.key, { reason: line.reasonKey ? t(line.reasonKey) : line.reason });
  return t(line.key);
}

export function AutoPrintControls({ accountId, printerId, view, printsToday, canEdit, onChanged }: AutoPrintControlsProps) {
  const { t } = useTranslation();
  const toast = useToast();
  // The configuration holds the switch and the G-code that eligibility reads; the printer's own
  // columns only stand in until a configuration exists.
  const on = view?.config?.enabled === true;
  const clearBed = ((view?.config ? view.config.clear_bed_gcode : view?.settings?.clear_bed_gcode) ?? "").trim();
  const session = view?.session ?? null;

  const act = async (work: () => Promise<unknown>, done: string) => {
    try {
      await work();
      toast.success(t(done));
    } catch (error) {
      toast.error(error instanceof Error && error.message ? error.message : t("common.errorNoReason"));
    }
    onChanged();
  };
  const toggle = () =>
    act(() => setPrinterAutoPrintEnabled(accountId, printerId, !on), on ? "printerMonitor.autoprintDisabled" : "printerMonitor.autoprintEnabled");

  let pill: string;
  if (on) pill = session ? (session.status === "paused" ? "continuousPrinting.sessionPaused" : "continuousPrinting.sessionActive") : "printerMonitor.autoprintEnabled";
  else pill = "printerMonitor.autoprintDisabled";
  const line = on && view?.eligibility ? nextPrintLine(view.eligibility) : null;

  return (
    <div className="monitor-autoprint" data-testid={`autoprint-${printerId}`}>
      <label className="fleet-check" title={clearBed ? undefined : t("printerMonitor.autoprintNoClearBed")}>
        <input type="checkbox" checked={on} disabled={!canEdit || (!clearBed && !on)} onChange={() => void toggle()} />
        {t("printerMonitor.autoprintToggle")}
      </label>
      {!clearBed && <span className="fleet-card-meta">{t("printerMonitor.autoprintNoClearBed")}</span>}
      {printsToday > 0 && <span className="fleet-pill info">{`${printsToday} ${t("printerMonitor.printsToday")}`}</span>}
      <span className={on ? "fleet-pill ok" : "fleet-pill"}>{t(pill)}</span>
      {canEdit && (
        <span className="fleet-actions">
          {session?.status === "active" && <button type="button" className="fleet-icon-btn" onClick={() => void act(() => pauseAutoPrintSession(accountId, session.id), "continuousPrinting.sessionPaused")}>{t("continuousPrinting.pauseSession")}</button>}
          {session?.status === "paused" && <button type="button" className="fleet-icon-btn" onClick={() => void act(() => resumeAutoPrintSession(accountId, session.id), "continuousPrinting.sessionActive")}>{t("continuousPrinting.resumeSession")}</button>}
          {session && <button type="button" className="fleet-icon-btn danger" onClick={() => void act(() => endAutoPrintSession(accountId, session.id, "completed"), "common.success")}>{t("continuousPrinting.stopSession")}</button>}
          {!session && <button type="button" className="fleet-icon-btn" disabled={!on} onClick={() => void act(() => startAutoPrintSession(accountId, printerId), "continuousPrinting.sessionActive")}>{t("continuousPrinting.startSession")}</button>}
        </span>
      )}
      {line && (
        <span className="fleet-card-meta" data-testid="next-print">
          {nextPrintText(line, t)}
        </span>
      )}
    </div>
  );
}
