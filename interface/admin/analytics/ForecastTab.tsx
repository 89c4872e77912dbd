import { useTranslation } from "react-i18next";
import type { RevenueForecast } from "../../planning/analytics";
import { confidencePercent } from "./analyticsRules";
import { LineChart } from "./charts/LineChart";

export function ForecastTab({ forecast }: { forecast: RevenueForecast | null }) {
  const { t } = useTranslation();
  if (!forecast) return null;
  if (!forecast.hasEnoughData) return <p className="muted">{t("analytics.notEnoughData")}</p>;
  const points = forecast.dates.map((date, i) => ({ date, value: forecast.values[i] ?? 0 }));
  return (
    <section className="analytics-section">
      <p data-testid="forecast-tab-confidence">
        {t("analytics.forecastConfidence")}: {confidencePercent(forecast.confidence)}%
      </p>
      <LineChart points={points} width={600} height={200} label={t("analytics.tabForecast")} />
    </section>
  );
}
