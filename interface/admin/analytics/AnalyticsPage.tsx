// The management view: figures and trends, reports with the margin waterfall,
// and the revenue forecast.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Download, Printer } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices";
import { PageHeader } from "../../shell/components/PageHeader";
import { Tabs } from "../../shell/components/Tabs";
import { RowsWithoutRateNote } from "../../shell/components/WithoutRateNote";
import { DEFAULT_RANGE_DAYS, type Metric } from "./analyticsRules";
import { useAnalyticsData } from "./useAnalyticsData";
import { KpiTab } from "./KpiTab";
import { ReportsTab } from "./ReportsTab";
import { ForecastTab } from "./ForecastTab";
import "./analytics.css";
import { failureNotice } from "../../shell/notices/errorText";

export default function AnalyticsPage() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const { canView } = usePermissions();
  const toast = useToast();
  const [tab, setTab] = useState("kpi");
  // A tab is drawn from its first opening on (and kept): the first visit draws the figures only.
  const [opened, setOpened] = useState<ReadonlySet<string>>(() => new Set([tab]));
  const openTab = (id: string) => {
    setOpened((seen) => (seen.has(id) ? seen : new Set(seen).add(id)));
    setTab(id);
  };
  const [rangeDays, setRangeDays] = useState(DEFAULT_RANGE_DAYS);
  const [metric, setMetric] = useState<Metric>("revenue");
  const [pphMonths, setPphMonths] = useState(3);
  const userId = user?.id ?? null;
  const { data, loading } = useAnalyticsData(canView ? userId : null, rangeDays, metric, pphMonths);
  if (!userId) return null;
  if (!canView) return <p className="muted">{t("common.noPermission")}</p>;

  const exportXlsx = async () => {
    if (!data) return;
    try {
      // The workbook code is fetched with the first export, not with the page.
      const { exportKpiSheet } = await import("./analyticsExport");
      await exportKpiSheet(data, t);
    } catch (error) {
      console.error("[Analytics] export failed:", error);
      toast.error(failureNotice(error, t));
    }
  };
  const actions = (
    <div className="analytics-toolbar">
      <button type="button" className="btn" onClick={() => window.print()}>
        <Printer size={14} aria-hidden="true" /> {t("analytics.exportPdf")}
      </button>
      <button type="button" className="btn" disabled={!data} onClick={() => void exportXlsx()}>
        <Download size={14} aria-hidden="true" /> {t("common.exportXlsx")}
      </button>
    </div>
  );
  return (
    <div className="analytics-page">
      <PageHeader title={t("analytics.title")} subtitle={t("analytics.subtitle")} actions={actions} />
      <RowsWithoutRateNote counts={data?.withoutRate} />
      <Tabs
        tabs={[
          { id: "kpi", label: t("analytics.tabKpi") },
          { id: "reports", label: t("analytics.tabReports") },
          { id: "forecast", label: t("analytics.tabForecast") },
        ]}
        activeTab={tab}
        onTabChange={openTab}
      >
        {opened.has("kpi") && (
          <KpiTab
            userId={userId} data={data} loading={loading} rangeDays={rangeDays} onRange={setRangeDays}
            metric={metric} onMetric={setMetric} pphMonths={pphMonths} onPphMonths={setPphMonths}
          />
        )}
        {opened.has("reports") && <ReportsTab userId={userId} />}
        {opened.has("forecast") && <ForecastTab forecast={data?.forecast ?? null} />}
      </Tabs>
    </div>
  );
}
