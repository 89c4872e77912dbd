import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Download } from "lucide-react";
import { REPORT_PERIODS, periodStart, type ReportPeriod } from "./analyticsRules";
import { readProductionReport, readSalesReport, readStockReport } from "./analyticsQueries";
import { MarginWaterfallCard } from "./MarginWaterfallCard";
import { useToast } from "../../shell/notices";
import { failureNotice } from "../../shell/notices/errorText";

const PERIOD_LABEL: Record<ReportPeriod, string> = {
  "7": "reports.periodLast7", "30": "reports.periodLast30", "90": "reports.periodLast90", all: "reports.periodAll",
};
type Report = "sales" | "stock" | "production";

export function ReportsTab({ userId }: { userId: string }) {
  const { t } = useTranslation();
  const [period, setPeriod] = useState<ReportPeriod>("30");
  const [busy, setBusy] = useState<Report | null>(null);
  const toast = useToast();

  const download = async (report: Report) => {
    setBusy(report);
    try {
      const since = periodStart(period, new Date());
      // The workbook code is fetched with the first export, not with the page.
      const { exportProductionReport, exportSalesReport, exportStockReport } = await import("./analyticsExport");
      if (report === "sales") await exportSalesReport(await readSalesReport(userId, since), t);
      else if (report === "stock") await exportStockReport(await readStockReport(userId), t);
      else await exportProductionReport(await readProductionReport(userId, since), t);
    } catch (error) {
      console.error("[Analytics] report failed:", error);
      toast.error(failureNotice(error, t));
    } finally {
      setBusy(null);
    }
  };
  const card = (report: Report, title: string, hint: string) => (
    <div className="report-card" key={report}>
      <h3>{t(title)}</h3>
      <p className="muted">{t(hint)}</p>
      <button type="button" className="btn" disabled={busy !== null} onClick={() => void download(report)}>
        <Download size={14} aria-hidden="true" /> {busy === report ? t("common.loading") : t("reports.download")}
      </button>
    </div>
  );
  return (
    <div className="analytics-page">
      <section className="analytics-section">
        <div className="analytics-toolbar">
          <label className="analytics-field">
            {t("reports.period")}
            <select value={period} onChange={(e) => setPeriod(e.target.value as ReportPeriod)}>
              {REPORT_PERIODS.map((p) => (
                <option key={p} value={p}>
                  {t(PERIOD_LABEL[p])}
                </option>
              ))}
            </select>
          </label>
        </div>
        <div className="report-cards">
          {card("sales", "reports.salesReport", "reports.salesReportDesc")}
          {card("stock", "reports.stockReport", "reports.stockReportDesc")}
          {card("production", "reports.productionReport", "reports.productionReportDesc")}
        </div>
      </section>
      <MarginWaterfallCard userId={userId} />
    </div>
  );
}
