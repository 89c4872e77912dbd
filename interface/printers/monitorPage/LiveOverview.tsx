// The monitor's overview: alerts, the jobs-without-model warning, open
// failure detections with their actions, the live cards and the configurations.
import { useTranslation } from "react-i18next";
import { useToast } from "../../shell/notices/ToastProvider";
import { formatNumber } from "../../shell/format";
import type { PrinterLiveStatus } from "../printerMonitor";
import { getObicoConfig, pausePrint } from "../failureDetection/obicoClient";
import { deleteMonitorConfig, obicoIdOfPrinter, resolvePrinterDetections, type MonitorConfig, type OpenAlert } from "../monitor/monitorQueries";
import { PrinterMonitorCard } from "./PrinterMonitorCard";
import type { AutoPrintView } from "./AutoPrintControls";
import { failureNotice } from "../../shell/notices/errorText";

export interface LiveOverviewProps {
  accountId: string;
  statuses: PrinterLiveStatus[];
  nameOf(printerId: string): string;
  configs: MonitorConfig[];
  alerts: OpenAlert[];
  jobsWithoutModel: number;
  autoPrint: Map<string, AutoPrintView>;
  printsToday: Map<string, number>;
  canEdit: boolean;
  onOpen(printerId: string): void;
  onChanged(): void;
}

export function LiveOverview(props: LiveOverviewProps) {
  const { accountId, statuses, nameOf, configs, alerts, autoPrint, printsToday, canEdit, onOpen, onChanged } = props;
  const { t, i18n } = useTranslation();
  const toast = useToast();
  const down = statuses.filter((s) => s.state === "offline" || s.state === "error");

  const pause = async (alert: OpenAlert) => {
    try {
      const config = await getObicoConfig();
      if (!config) return toast.error(t("printerMonitorPage.obicoNotConfigured"));
      const obicoId = await obicoIdOfPrinter(accountId, alert.printer_id);
      if (!obicoId) return toast.error(t("printerMonitorPage.obicoNotMapped"));
      await pausePrint(config, obicoId);
      toast.success(t("printerMonitorPage.printPaused"));
    } catch (error) {
      toast.error(failureNotice(error, t));
    }
  };
  const resolve = async (alert: OpenAlert) => {
    try {
      await resolvePrinterDetections(accountId, alert.printer_id, accountId);
      toast.success(t("printerMonitorPage.detectionResolved"));
    } catch (error) {
      toast.error(failureNotice(error, t));
    }
    onChanged();
  };
  const removeConfig = async (config: MonitorConfig) => {
    try {
      await deleteMonitorConfig(accountId, config.id);
      toast.success(t("common.success"));
    } catch (error) {
      toast.error(failureNotice(error, t));
    }
    onChanged();
  };

  return (
    <div className="fleet-page">
      {down.length > 0 && (
        <ul className="fleet-list" aria-label={t("printerMonitorPage.alerts")}>
          {down.map((s) => (
            <li key={s.printerId} className="monitor-alert" data-testid={`down-${s.printerId}`}>
              <span><span translate="no">{nameOf(s.printerId)}</span>{` — ${t(`printerMonitor.state_${s.state}`)}`}</span>
            </li>
          ))}
        </ul>
      )}
      {props.jobsWithoutModel > 0 && (
        <p className="fleet-hint" data-testid="jobs-without-model">
          {t(props.jobsWithoutModel === 1 ? "printerMonitorPage.jobsWithoutModelOne" : "printerMonitorPage.jobsWithoutModelMany", { count: props.jobsWithoutModel })}
        </p>
      )}
      {alerts.length > 0 && (
        <ul className="fleet-list" aria-label={t("printerMonitorPage.detections")}>
          {alerts.map((a) => (
            <li key={a.id} className="monitor-alert" data-testid={`alert-${a.id}`}>
              <span><span translate="no">{a.printer_name}</span>{` — ${a.failure_type} (${formatNumber(a.confidence * 100, 0, i18n.language)}%)`}</span>
              <span className="fleet-actions">
                <button type="button" className="fleet-icon-btn danger" onClick={() => void pause(a)}>{t("printerMonitorPage.pausePrint")}</button>
                <button type="button" className="fleet-icon-btn" onClick={() => void resolve(a)}>{t("printerMonitorPage.resumeAfterInspection")}</button>
              </span>
            </li>
          ))}
        </ul>
      )}
      {statuses.length === 0 ? <p className="muted">{t("printerMonitorPage.noPrinters")}</p> : (
        <div className="monitor-grid">
          {statuses.map((s) => (
            <PrinterMonitorCard
              key={s.printerId} status={s} name={nameOf(s.printerId)} accountId={accountId} autoPrint={autoPrint.get(s.printerId) ?? null}
              printsToday={printsToday.get(s.printerId) ?? 0} canEdit={canEdit} onOpen={() => onOpen(s.printerId)} onAutoPrintChanged={onChanged}
            />
          ))}
        </div>
      )}
      {configs.length > 0 && (
        <table className="fleet-table" aria-label={t("printerMonitorPage.configurations")}>
          <tbody>
            {configs.map((c) => (
              <tr key={c.id}>
                <td translate="no">{nameOf(c.printer_id)}</td>
                <td>{c.protocol === "octoprint" ? "OctoPrint" : "Moonraker"}</td>
                <td translate="no">{c.base_url}</td>
                <td className="fleet-num">{`${c.poll_interval_seconds ?? 30}s`}</td>
                <td>{canEdit && <button type="button" className="fleet-icon-btn danger" aria-label={t("common.delete")} onClick={() => void removeConfig(c)}>✕</button>}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </div>
  );
}
