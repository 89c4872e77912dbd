// The panel's statistics: figures per printer, the failure-detection history
// and revenue per printer over a chosen period.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Skeleton } from "../../shell/components/Skeleton";
import { formatCount, formatCurrency, formatDateTime, formatNumber } from "../../shell/format";
import { getPrinterProfitability } from "../../planning/analytics/profitability";
import type { PrinterProfitability } from "../../planning/analytics/types";
import { shownPrinterState, useLiveStatuses } from "../status/useLiveStatuses";
import { panelDetections, printerStatistics, successRate, type PanelDetection, type PrinterStatistics } from "./panelQueries";

type View = "stats" | "detections" | "revenue";

function StatCards({ rows }: { rows: PrinterStatistics[] }) {
  const { t, i18n } = useTranslation();
  const lang = i18n.language;
  const live = useLiveStatuses();
  return (
    <div className="fleet-grid">
      {rows.map((r) => {
        const rate = successRate(Number(r.total_jobs), Number(r.failed_jobs));
        const good = rate > 90;
        return (
          <div key={r.id} className="fleet-card-body fleet-stat" data-testid={`stats-${r.id}`}>
            <span className="fleet-card-name" translate="no">{r.name}</span>
            <span className="fleet-card-meta" translate="no">{r.brand ?? "—"}</span>
            <span className="fleet-pill">{t(shownPrinterState(r.status, live.get(r.id)).textKey)}</span>
            <span>{`${t("printerStats.hours")}: ${formatNumber(r.total_print_hours, 1, lang)}h`}</span>
            <span>{`${t("printerStats.jobs")}: ${formatCount(r.total_jobs, lang)}`}</span>
            <span>{`${t("printerStats.avgJob")}: ${formatNumber(Math.round(r.avg_job_minutes), 0, lang)} min`}</span>
            <span>{`${t("printerStats.filament")}: ${formatNumber(r.total_filament_g / 1000, 2, lang)} kg`}</span>
            <span className={good ? "fleet-good" : "fleet-bad"} data-testid="success-rate">{`${t("printerStats.successRate")}: ${formatNumber(rate, 1, lang)}%`}</span>
            <div className="fleet-bar" aria-hidden="true">
              <span style={{ width: `${Math.max(0, Math.min(100, rate))}%`, background: good ? "var(--success)" : "var(--danger)" }} />
            </div>
          </div>
        );
      })}
    </div>
  );
}

export function StatisticsTab({ accountId, printerId }: { accountId: string; printerId: string }) {
  const { t, i18n } = useTranslation();
  const lang = i18n.language;
  const [view, setView] = useState<View>("stats");
  const [loading, setLoading] = useState(false);
  const [stats, setStats] = useState<PrinterStatistics[]>([]);
  const [detections, setDetections] = useState<PanelDetection[]>([]);
  const [revenue, setRevenue] = useState<PrinterProfitability[]>([]);
  const [filterPrinter, setFilterPrinter] = useState(printerId);
  const [filterType, setFilterType] = useState("");
  const [months, setMonths] = useState(3);

  useEffect(() => setFilterPrinter(printerId), [printerId]);
  useEffect(() => {
    let live = true;
    setLoading(true);
    const work: Promise<unknown> =
      view === "stats" ? printerStatistics(accountId).then((r) => live && setStats(r))
      : view === "detections" ? panelDetections(accountId, filterPrinter, filterType).then((r) => live && setDetections(r))
      : getPrinterProfitability(accountId, months).then((r) => live && setRevenue(r));
    work.catch((error) => console.warn("[PrinterStats] load error:", error)).finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
  }, [view, accountId, filterPrinter, filterType, months]);

  const viewButton = (id: View, label: string) => (
    <button type="button" className={view === id ? "btn btn-primary" : "btn"} aria-pressed={view === id} onClick={() => setView(id)}>{label}</button>
  );
  const empty = <p className="muted">{t("common.empty")}</p>;
  let body;
  if (loading) body = <Skeleton variant="line" count={4} />;
  else if (view === "stats") body = stats.length ? <StatCards rows={stats} /> : empty;
  else if (view === "detections") {
    body = detections.length ? (
      <table className="fleet-table">
        <tbody>
          {detections.map((d) => (
            <tr key={d.id}>
              <td>{formatDateTime(d.detected_at, lang)}</td>
              <td translate="no">{d.printer_name}</td>
              <td><span className="fleet-pill bad">{d.failure_type}</span></td>
              <td className="fleet-num">{`${formatNumber(d.confidence * 100, 0, lang)}%`}</td>
              <td><span className="fleet-pill">{d.action_taken}</span></td>
            </tr>
          ))}
        </tbody>
      </table>
    ) : empty;
  } else {
    body = revenue.length ? (
      <table className="fleet-table">
        <tbody>
          {revenue.map((r) => (
            <tr key={r.printerId}>
              <td translate="no">{r.printerName}</td>
              <td className="fleet-num">{formatCurrency(r.revenue, "PLN", lang)}</td>
              <td className="fleet-num">{`${formatNumber(r.hours, 1, lang)}h`}</td>
              <td className={`fleet-num ${r.profitPerHour > 0 ? "fleet-good" : "fleet-bad"}`}>{`${formatCurrency(r.profitPerHour, "PLN", lang)}/h`}</td>
            </tr>
          ))}
        </tbody>
      </table>
    ) : empty;
  }
  return (
    <div className="fleet-page">
      <div className="fleet-toolbar">
        {viewButton("stats", t("printerStats.viewStats"))}
        {viewButton("detections", t("printerStats.viewDetections"))}
        {viewButton("revenue", t("printerStats.viewRevenue"))}
        {view === "detections" && (
          <>
            <select aria-label={t("printerStats.printer")} value={filterPrinter} onChange={(e) => setFilterPrinter(e.target.value)}>
              <option value="">{t("printerStats.allPrinters")}</option>
              <option value={printerId}>{t("printerStats.thisPrinter")}</option>
            </select>
            <select aria-label={t("printerStats.type")} value={filterType} onChange={(e) => setFilterType(e.target.value)}>
              <option value="">{t("printerStats.allTypes")}</option>
              <option value="spaghetti">Spaghetti</option>
              <option value="warping">Warping</option>
              <option value="blob">Blob</option>
            </select>
          </>
        )}
        {view === "revenue" && (
          <select aria-label={t("printerStats.period")} value={months} onChange={(e) => setMonths(Number(e.target.value))}>
            {[1, 3, 12].map((m) => <option key={m} value={m}>{t("printerStats.months", { count: m })}</option>)}
          </select>
        )}
      </div>
      {body}
    </div>
  );
}
