// One live card of the monitor: state, job with progress and time left,
// temperatures, and under it the printer's AutoPrint controls.
import { useTranslation } from "react-i18next";
import { formatNumber } from "../../shell/format";
import type { PrinterLiveStatus } from "../printerMonitor";
import { remainingText } from "../monitor/monitorRules";
import { AutoPrintControls, type AutoPrintView } from "./AutoPrintControls";

const STRIP: Record<string, string> = { green: "var(--success)", yellow: "var(--warn)", red: "var(--danger)" };

export interface PrinterMonitorCardProps {
  status: PrinterLiveStatus;
  name: string;
  accountId: string;
  autoPrint: AutoPrintView | null;
  printsToday: number;
  canEdit: boolean;
  onOpen(): void;
  onAutoPrintChanged(): void;
}

export function PrinterMonitorCard({ status, name, accountId, autoPrint, printsToday, canEdit, onOpen, onAutoPrintChanged }: PrinterMonitorCardProps) {
  const { t, i18n } = useTranslation();
  const lang = i18n.language;
  const progress = status.progressPct === null ? null : Math.max(0, Math.min(100, status.progressPct));
  return (
    <div className={`fleet-card monitor-card monitor-${status.cardColor}`} data-testid={`monitor-card-${status.printerId}`}>
      <span className="monitor-strip" style={{ background: STRIP[status.cardColor] }} aria-hidden="true" />
      <button type="button" className="fleet-card-open" aria-label={name} onClick={onOpen}>
        <span className="fleet-card-body">
          <span className="fleet-card-name" translate="no">{name}</span>
          <span className="fleet-pill" data-testid="monitor-state">{t(`printerMonitor.state_${status.state}`)}</span>
          {status.jobName && <span className="fleet-card-meta" translate="no">{status.jobName}</span>}
          {status.state === "printing" && progress !== null && (
            <>
              <span className="fleet-bar" aria-hidden="true"><span style={{ width: `${progress}%`, background: "var(--accent)" }} /></span>
              <span>{`${formatNumber(progress, 0, lang)}%${status.remainingMinutes !== null ? ` · ${remainingText(status.remainingMinutes)}` : ""}`}</span>
            </>
          )}
          <span className="fleet-card-meta">
            {`🌡 ${status.hotendTemp === null ? "—" : `${formatNumber(status.hotendTemp, 0, lang)}°C`} / ${status.bedTemp === null ? "—" : `${formatNumber(status.bedTemp, 0, lang)}°C`}`}
          </span>
          {status.state === "error" && (
            <span className="fleet-bad">{`${t("printerMonitor.errorText")}${status.consecutiveFailures > 1 ? ` (${status.consecutiveFailures}×)` : ""}`}</span>
          )}
        </span>
      </button>
      <AutoPrintControls accountId={accountId} printerId={status.printerId} view={autoPrint} printsToday={printsToday} canEdit={canEdit} onChanged={onAutoPrintChanged} />
    </div>
  );
}
