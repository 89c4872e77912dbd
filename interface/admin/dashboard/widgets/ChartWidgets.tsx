import { useTranslation } from "react-i18next";
import { Trophy } from "lucide-react";
import { formatCount, formatCurrency } from "../../../shell/format";
import type { Bar, Charts } from "../dashboardReads";

/** Bars scaled to the largest value (at least 1); each tells its label and value on hover. */
export function MiniBarChart({ bars, label }: { bars: Bar[]; label: string }) {
  const { t } = useTranslation();
  if (bars.length === 0) return <p className="muted">{t("common.empty")}</p>;
  const top = Math.max(1, ...bars.map((b) => b.value));
  return (
    <div className="mini-bars" role="img" aria-label={label}>
      {bars.map((b, i) => {
        const tip = `${b.label}: ${Math.round(b.value)}`;
        return (
          <div key={i} className="mini-bar" title={tip}>
            <span className="mini-bar-fill" style={{ height: `${(b.value / top) * 100}%` }} />
            <span className="mini-bar-label">{b.label}</span>
          </div>
        );
      })}
    </div>
  );
}

export function SalesChartWidget({ data }: { data: Charts }) {
  const { t } = useTranslation();
  return <MiniBarChart bars={data.salesByDay} label={t("modules.sales.name")} />;
}

export function FilamentUsageWidget({ data }: { data: Charts }) {
  const { t } = useTranslation();
  return <MiniBarChart bars={data.filamentUse} label={t("dashboard.filamentUsage")} />;
}

export function TopModelsWidget({ data }: { data: Charts }) {
  const { t, i18n } = useTranslation();
  if (data.topModels.length === 0) return <p className="muted">{t("common.empty")}</p>;
  return (
    <ul className="widget-list">
      {data.topModels.map((m, i) => (
        <li key={m.name}>
          <Trophy size={14} aria-hidden="true" className={i === 0 ? "tone-accent" : "muted"} />
          <span className="widget-name">{m.name}</span>
          <span className="muted">{formatCount(m.count, i18n.language)}×</span>
          <span className="num">{formatCurrency(m.revenue, "PLN", i18n.language)}</span>
        </li>
      ))}
    </ul>
  );
}
