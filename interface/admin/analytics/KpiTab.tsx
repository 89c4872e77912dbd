import { useTranslation } from "react-i18next";
import { Skeleton } from "../../shell/components/Skeleton";
import { usePermissions } from "../../shell/permissions";
import { METRICS, RANGE_DAYS, aggregationFor, type Metric } from "./analyticsRules";
import type { AnalyticsData } from "./useAnalyticsData";
import { ForecastSection, IndicatorCards, RoiSection, StockoutSection, TopModelsSection, TrendSection } from "./KpiSections";
import { ChannelsSection, ProfitPerHourSection, RepeatSection } from "./ProfitSections";
import { QuoteAccuracySection } from "./QuoteAccuracySection";
import { PricingPanel } from "./PricingPanel";

interface KpiTabProps {
  userId: string;
  data: AnalyticsData | null;
  loading: boolean;
  rangeDays: number;
  onRange: (days: number) => void;
  metric: Metric;
  onMetric: (metric: Metric) => void;
  pphMonths: number;
  onPphMonths: (months: number) => void;
}

export function KpiTab({ userId, data, loading, rangeDays, onRange, metric, onMetric, pphMonths, onPphMonths }: KpiTabProps) {
  const { t } = useTranslation();
  const { canAccess } = usePermissions();
  return (
    <div className="analytics-page">
      <div className="analytics-toolbar">
        <select aria-label={t("analytics.range")} value={rangeDays} onChange={(e) => onRange(Number(e.target.value))}>
          {RANGE_DAYS.map((d) => (
            <option key={d} value={d}>
              {d} {t("analytics.days")}
            </option>
          ))}
        </select>
        <select aria-label={t("analytics.metric")} value={metric} onChange={(e) => onMetric(e.target.value as Metric)}>
          {METRICS.map((m) => (
            <option key={m} value={m}>
              {t(`analytics.metric_${m}`)}
            </option>
          ))}
        </select>
        <span className="muted" data-testid="analytics-aggregation">
          {t(`analytics.aggregation_${aggregationFor(rangeDays)}`)}
        </span>
      </div>
      {loading && !data ? (
        <Skeleton variant="card" count={4} />
      ) : data ? (
        <>
          <IndicatorCards kpis={data.kpis} />
          <TrendSection series={data.series} />
          <ForecastSection forecast={data.forecast} />
          <div className="analytics-two">
            <TopModelsSection models={data.topModels} />
            <StockoutSection predictions={data.stockout} />
          </div>
          <RoiSection rows={data.roi} />
          <ProfitPerHourSection rows={data.printerProfit} months={pphMonths} onMonths={onPphMonths} />
          <div className="analytics-two">
            <ChannelsSection channels={data.channels} />
            <RepeatSection repeat={data.repeat} />
          </div>
        </>
      ) : null}
      <QuoteAccuracySection userId={userId} />
      {canAccess("dynamic_pricing", "view") && <PricingPanel userId={userId} />}
    </div>
  );
}
