// One printer in detail: its camera picture, the last day's temperatures and its finished jobs.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { ArrowLeft } from "lucide-react";
import { formatDateTime } from "../../shell/format";
import { getPrinterJobHistory, getTemperatureHistory } from "../printerMonitor";
import type { JobHistoryEntry, TemperatureSample } from "../status/telemetry";
import { webcamPicture } from "../monitor/webcamPicture";
import { TemperatureChart } from "./TemperatureChart";

export function MonitorDetail({ accountId, printerId, name, webcamUrl, onBack }: { accountId: string; printerId: string; name: string; webcamUrl: string | null; onBack(): void }) {
  const { t, i18n } = useTranslation();
  const [samples, setSamples] = useState<TemperatureSample[]>([]);
  const [jobs, setJobs] = useState<JobHistoryEntry[]>([]);
  const [picture, setPicture] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    Promise.all([getTemperatureHistory(printerId, 24, accountId), getPrinterJobHistory(printerId, 50, accountId)]).then(
      ([s, j]) => {
        if (!live) return;
        setSamples(s);
        setJobs(j);
      },
      (error) => console.error("[PrinterMonitor] detail error:", error),
    );
    if (webcamUrl) webcamPicture(webcamUrl).then((p) => live && setPicture(p));
    return () => {
      live = false;
    };
  }, [accountId, printerId, webcamUrl]);
  return (
    <section className="fleet-page" data-testid="monitor-detail">
      <div className="fleet-toolbar">
        <button type="button" className="btn" onClick={onBack}><ArrowLeft size={14} aria-hidden="true" /> {t("common.back")}</button>
        <h2 className="fleet-section-title" translate="no">{name}</h2>
      </div>
      {picture && <img className="monitor-webcam" src={picture} alt={name} onError={() => setPicture(null)} />}
      <TemperatureChart samples={samples} label={t("printerMonitor.temperatureChart")} />
      <table className="fleet-table">
        <tbody>
          {jobs.map((j) => (
            <tr key={j.id}>
              <td translate="no">{j.fileName || "—"}</td>
              <td>{j.completedAt ? formatDateTime(j.completedAt, i18n.language) : "—"}</td>
              <td className="fleet-num">{`${j.duration} min`}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}
