import { useTranslation } from "react-i18next";
import { formatNumber, localeFor, parseDateValue } from "../../../shell/format";

export interface LinePoint {
  date: string;
  value: number;
}

const MARGIN = { top: 10, right: 10, bottom: 30, left: 50 };

/** A series as a line over its dates, the scale from its lowest to its highest value. */
export function LineChart({ points, width, height, label }: { points: LinePoint[]; width: number; height: number; label: string }) {
  const plotW = width - MARGIN.left - MARGIN.right;
  const plotH = height - MARGIN.top - MARGIN.bottom;
  const values = points.map((p) => p.value);
  const min = values.length ? Math.min(...values) : 0;
  const max = values.length ? Math.max(...values) : 0;
  const range = max - min || 1;
  const x = (i: number) => MARGIN.left + (points.length > 1 ? (i / (points.length - 1)) * plotW : plotW / 2);
  const y = (v: number) => MARGIN.top + ((max - v) / range) * plotH;
  const path = points.map((p, i) => `${i === 0 ? "M" : "L"}${x(i).toFixed(1)},${y(p.value).toFixed(1)}`).join(" ");
  const { i18n } = useTranslation();
  const dayLabel = (date: string) =>
    parseDateValue(date)?.toLocaleDateString(localeFor(i18n.language), { month: "short", day: "numeric" }) ?? date;
  return (
    <svg className="line-chart" viewBox={`0 0 ${width} ${height}`} width="100%" style={{ maxWidth: width }} role="img" aria-label={label}>
      <text x={MARGIN.left - 6} y={MARGIN.top + 4} textAnchor="end" className="chart-label">
        {formatNumber(Math.round(max), 0, i18n.language)}
      </text>
      <text x={MARGIN.left - 6} y={MARGIN.top + plotH} textAnchor="end" className="chart-label">
        {formatNumber(Math.round(min), 0, i18n.language)}
      </text>
      {points.length >= 2 && (
        <>
          <text x={MARGIN.left} y={height - 8} className="chart-label">
            {dayLabel(points[0].date)}
          </text>
          <text x={MARGIN.left + plotW} y={height - 8} textAnchor="end" className="chart-label">
            {dayLabel(points[points.length - 1].date)}
          </text>
        </>
      )}
      <path d={path} fill="none" stroke="var(--accent)" strokeWidth={2} />
      {points.length <= 60 && points.map((p, i) => <circle key={i} cx={x(i)} cy={y(p.value)} r={2.5} fill="var(--accent)" />)}
    </svg>
  );
}
