// The first tab's figures: indicators, trend, forecast, top models, stock-out
// warnings and printer returns.
import { useTranslation } from "react-i18next";
import { formatCount, formatCurrency, formatDate, formatNumber } from "../../shell/format";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import type { AnalyticsKpi, PrinterRoi, RevenueForecast, StockoutPrediction, TimeSeriesPoint, TopModel } from "../../planning/analytics";
import { confidencePercent, indicatorDecimals } from "./analyticsRules";
import { LineChart } from "./charts/LineChart";
import { Tone } from "./Tone";

const ARROW = { up: ["↑", "good"], down: ["↓", "bad"], flat: ["→", "flat"] } as const;

export function IndicatorCards({ kpis }: { kpis: AnalyticsKpi[] }) {
  const { t, i18n } = useTranslation();
  return (
    <section className="analytics-section" aria-labelledby="analytics-kpi-title">
      <h2 id="analytics-kpi-title">{t("analytics.kpiTitle")}</h2>
      <div className="analytics-grid">
        {kpis.map((kpi) => (
          <div className="kpi-card" key={kpi.key} data-testid={`kpi-${kpi.key}`}>
            <span className="kpi-label">{t(`analytics.kpi.${kpi.key}`, { defaultValue: kpi.label })}</span>
            <span className="kpi-value">
              {formatNumber(kpi.value, indicatorDecimals(kpi.unit), i18n.language)} {kpi.unit === "days" ? t("analytics.days") : kpi.unit}{" "}
              {kpi.trend && <Tone tone={ARROW[kpi.trend][1]}>{ARROW[kpi.trend][0]}</Tone>}
            </span>
          </div>
        ))}
      </div>
    </section>
  );
}

export function TrendSection({ series }: { series: TimeSeriesPoint[] }) {
  const { t } = useTranslation();
  return (
    <section className="analytics-section" data-testid="analytics-trend">
      <h2>{t("analytics.trendTitle")}</h2>
      {series.length === 0 ? (
        <p className="muted">{t("analytics.noData")}</p>
      ) : (
        <LineChart points={series} width={700} height={200} label={t("analytics.trendTitle")} />
      )}
    </section>
  );
}

export function ForecastSection({ forecast }: { forecast: RevenueForecast }) {
  const { t } = useTranslation();
  const points = forecast.dates.map((date, i) => ({ date, value: forecast.values[i] ?? 0 }));
  return (
    <section className="analytics-section">
      <h2>{t("analytics.forecastTitle")}</h2>
      {forecast.hasEnoughData ? (
        <>
          <LineChart points={points} width={700} height={180} label={t("analytics.forecastTitle")} />
          <p className="muted" data-testid="forecast-confidence">
            {t("analytics.confidence")} {confidencePercent(forecast.confidence)}%
          </p>
        </>
      ) : (
        <p className="muted">{t("analytics.insufficientData")}</p>
      )}
    </section>
  );
}

export function TopModelsSection({ models }: { models: TopModel[] }) {
  const { t, i18n } = useTranslation();
  const columns: Column<TopModel & { rank: number }>[] = [
    { key: "rank", header: "#", className: "num", width: 48 },
    { key: "modelName", header: t("analytics.model") },
    { key: "marginPerHour", header: t("analytics.marginPerHour"), className: "num", render: (r) => formatCurrency(r.marginPerHour, "PLN", i18n.language) },
    { key: "totalPrints", header: t("analytics.prints"), className: "num", render: (r) => formatCount(r.totalPrints, i18n.language) },
    { key: "totalRevenue", header: t("analytics.revenue"), className: "num", render: (r) => formatCurrency(r.totalRevenue, "PLN", i18n.language) },
  ];
  return (
    <section className="analytics-section">
      <h2>{t("analytics.topModelsTitle")}</h2>
      <DataTable columns={columns} rows={models.map((m, i) => ({ ...m, rank: i + 1 }))} rowKey={(r) => r.modelId} empty={t("analytics.noData")} />
    </section>
  );
}

export function StockoutSection({ predictions }: { predictions: StockoutPrediction[] }) {
  const { t, i18n } = useTranslation();
  const reorder = predictions.filter((p) => p.needsReorder);
  const columns: Column<StockoutPrediction>[] = [
    { key: "itemName", header: t("analytics.item") },
    { key: "currentStock", header: t("analytics.stock"), className: "num", render: (r) => formatNumber(r.currentStock, 0, i18n.language) },
    { key: "avgDailyConsumption", header: t("analytics.dailyUse"), className: "num", render: (r) => formatNumber(r.avgDailyConsumption, 1, i18n.language) },
    {
      key: "daysRemaining", header: t("analytics.daysRemaining"), className: "num",
      render: (r) => <Tone tone={(r.daysRemaining ?? Infinity) <= 7 ? "bad" : "warn"}>{r.daysRemaining ?? "—"}</Tone>,
    },
    { key: "predictedStockOutDate", header: t("analytics.predictedDate"), render: (r) => formatDate(r.predictedStockOutDate, i18n.language) },
  ];
  return (
    <section className="analytics-section">
      <h2>{t("analytics.stockOutTitle")}</h2>
      {reorder.length === 0 ? (
        <p className="muted">{t("analytics.noReorderAlerts")}</p>
      ) : (
        <DataTable columns={columns} rows={reorder} rowKey={(r) => r.itemId} />
      )}
    </section>
  );
}

export function RoiSection({ rows }: { rows: PrinterRoi[] }) {
  const { t, i18n } = useTranslation();
  const money = (v: number) => formatCurrency(v, "PLN", i18n.language);
  const columns: Column<PrinterRoi>[] = [
    { key: "printerName", header: t("analytics.printer") },
    { key: "purchaseCost", header: t("analytics.purchaseCost"), className: "num", render: (r) => money(r.purchaseCost) },
    { key: "totalRevenue", header: t("analytics.revenue"), className: "num", render: (r) => money(r.totalRevenue) },
    { key: "totalMaintenanceCost", header: t("analytics.maintenance"), className: "num", render: (r) => money(r.totalMaintenanceCost) },
    { key: "netProfit", header: t("analytics.netProfit"), className: "num", render: (r) => <Tone tone={r.netProfit >= 0 ? "good" : "bad"}>{money(r.netProfit)}</Tone> },
    {
      key: "paybackPeriodDays", header: t("analytics.payback"), className: "num",
      render: (r) => (r.paybackPeriodDays === null ? "—" : `${formatCount(r.paybackPeriodDays, i18n.language)} ${t("analytics.days")}`),
    },
  ];
  return (
    <section className="analytics-section" data-testid="analytics-roi">
      <h2>{t("analytics.roiTitle")}</h2>
      {/* The two printer tables count revenue differently: each says how. */}
      <p className="muted analytics-note">{t("analytics.roiRevenueNote")}</p>
      <DataTable columns={columns} rows={rows} rowKey={(r) => r.printerId} empty={t("analytics.noData")} />
    </section>
  );
}
