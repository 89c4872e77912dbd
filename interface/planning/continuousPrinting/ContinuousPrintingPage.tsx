// The continuous-printing cycle history: filters, the day's figures, the table and its export.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Download, RefreshCw } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { useToast } from "../../shell/notices/ToastProvider";
import { PageHeader } from "../../shell/components/PageHeader";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { formatDateTime } from "../../shell/format";
import { exportToExcel } from "../../shell/spreadsheet/exportWorkbook";
import { loadSchedulePrinters, type SchedulePrinter } from "../schedule/scheduleQueries";
import { CYCLE_STATUSES, cycleFigures, listAutoPrintCycles, type CycleFilters, type CycleRow } from "../autoprint/cycleLog";
import "../../sales/salesPages.css";
import "../planningPages.css";
import { failureNotice } from "../../shell/notices/errorText";

const STATUS_TEXT: Record<string, string> = {
  completed: "continuousPrinting.statusSuccess", failed: "continuousPrinting.statusFailed",
  stopped: "continuousPrinting.statusSafetyStop", running: "continuousPrinting.statusTimeout",
};
const minutes = (n: number) => (n ? `${n} min` : "—");

export default function ContinuousPrintingPage() {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const toast = useToast();
  const userId = user?.id;
  const [printers, setPrinters] = useState<SchedulePrinter[]>([]);
  const [filters, setFilters] = useState<CycleFilters>({});
  const [rows, setRows] = useState<CycleRow[]>([]);
  const [reloads, setReloads] = useState(0);

  useEffect(() => {
    if (userId) loadSchedulePrinters(userId).then(setPrinters, () => undefined);
  }, [userId]);
  useEffect(() => {
    if (!userId) return;
    listAutoPrintCycles(userId, filters).then(setRows, (error) => {
      console.error("[ContinuousPrinting] Failed to load logs:", error);
      toast.error(failureNotice(error, t));
    });
  }, [userId, filters, reloads]); // eslint-disable-line react-hooks/exhaustive-deps -- reload when the filters change
  if (!userId) return null;

  const statusText = (s: string) => (STATUS_TEXT[s] ? t(STATUS_TEXT[s]) : s);
  const figures = cycleFigures(rows, new Date());
  const set = (patch: CycleFilters) => setFilters((f) => ({ ...f, ...patch }));
  const lang = i18n.language;
  const exportRows = async () => {
    try {
      const saved = await exportToExcel("autoprint_cycles", t("continuousPrinting.logTitle"), rows.map((r) => ({
        [t("continuousPrinting.logTime")]: formatDateTime(r.started_at, lang),
        [t("continuousPrinting.logPrinter")]: r.printer_name,
        [t("continuousPrinting.cycleNumber")]: r.cycle_number,
        [t("common.status")]: statusText(r.status),
        [`${t("continuousPrinting.cycleTime")} (min)`]: r.cycle_minutes,
        [t("continuousPrinting.finishedJob")]: r.print_job_id ? r.print_job_id.slice(0, 8) : "—",
        [t("continuousPrinting.bedCheckResult")]: r.bed_check_result ?? "—",
        [t("continuousPrinting.failureReason")]: r.failure_reason ?? "—",
      })));
      if (saved) toast.success(t("continuousPrinting.exported"));
    } catch (error) {
      toast.error(failureNotice(error, t));
    }
  };
  const columns: Column<CycleRow>[] = [
    { key: "started_at", header: t("continuousPrinting.logTime"), render: (r) => formatDateTime(r.started_at, lang) },
    { key: "printer_name", header: t("continuousPrinting.logPrinter"), render: (r) => <span translate="no">{r.printer_name}</span> },
    { key: "status", header: t("common.status"), render: (r) => <span className={`plan-pill ${r.status}`}>{statusText(r.status)}</span> },
    { key: "cycle_minutes", header: t("continuousPrinting.cycleTime"), className: "num", render: (r) => minutes(r.cycle_minutes) },
    { key: "print_job_id", header: t("continuousPrinting.finishedJob"), render: (r) => <span translate="no">{r.print_job_id ? r.print_job_id.slice(0, 8) : "—"}</span> },
    { key: "bed_check_result", header: t("continuousPrinting.bedCheckResult"), render: (r) => r.bed_check_result ?? "—" },
    { key: "failure_reason", header: t("continuousPrinting.failureReason"), render: (r) => (r.failure_reason ? <span className="plan-error" translate="no">{r.failure_reason}</span> : "—") },
  ];
  return (
    <div className="plan-page">
      <PageHeader title={t("continuousPrinting.title")} subtitle={t("continuousPrinting.subtitle")} />
      <div className="plan-row">
        <select aria-label={t("continuousPrinting.logPrinter")} value={filters.printerId ?? ""} onChange={(e) => set({ printerId: e.target.value || undefined })}>
          <option value="">{t("continuousPrinting.allPrinters")}</option>
          {printers.map((p) => <option key={p.id} value={p.id}>{p.name}</option>)}
        </select>
        <select aria-label={t("common.status")} value={filters.status ?? ""} onChange={(e) => set({ status: e.target.value || undefined })}>
          <option value="">{t("common.all")}</option>
          {CYCLE_STATUSES.map((s) => <option key={s} value={s}>{statusText(s)}</option>)}
        </select>
        <label className="plan-check">{t("continuousPrinting.filterDateFrom")}<input type="date" value={filters.from ?? ""} onChange={(e) => set({ from: e.target.value || undefined })} /></label>
        <label className="plan-check">{t("continuousPrinting.filterDateTo")}<input type="date" value={filters.to ?? ""} onChange={(e) => set({ to: e.target.value || undefined })} /></label>
      </div>
      <div className="plan-grid-3">
        <div className="plan-figure"><span className="label">{t("continuousPrinting.totalCycles")}</span><span className="value" data-testid="cycles-total">{figures.totalCycles}</span></div>
        <div className="plan-figure"><span className="label">{t("continuousPrinting.successRate")}</span><span className="value">{figures.successRate}%</span></div>
        <div className="plan-figure"><span className="label">{t("continuousPrinting.avgCycleTime")}</span><span className="value">{minutes(figures.avgCycleTime)}</span></div>
      </div>
      <section className="plan-card">
        <div className="plan-row">
          <h3>{t("continuousPrinting.logTitle")}</h3>
          <button type="button" className="icon-btn" aria-label={t("continuousPrinting.refresh")} onClick={() => setReloads((n) => n + 1)}><RefreshCw size={14} aria-hidden="true" /></button>
          <button type="button" className="btn" disabled={rows.length === 0} onClick={exportRows}><Download size={14} aria-hidden="true" /> {t("continuousPrinting.exportExcel")}</button>
        </div>
        <DataTable columns={columns} rows={rows} rowKey={(r) => r.id} pageSize={50} empty={t("continuousPrinting.logEmpty")} />
      </section>
    </div>
  );
}
