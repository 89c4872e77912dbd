import { useTranslation } from "react-i18next";
import { formatCurrency } from "../../../shell/format";
import type { WaterfallStep } from "../../../shell/spreadsheet/marginWaterfall";
import { WATERFALL_SIZE, waterfallLayout } from "./waterfallGeometry";

const FILL = { up: "var(--success)", down: "var(--danger)", total: "var(--teal)" } as const;
const OPACITY = { up: 0.85, down: 0.85, total: 0.9 } as const;

export function WaterfallChart({ steps, title }: { steps: WaterfallStep[]; title?: string }) {
  const { t, i18n } = useTranslation();
  const layout = waterfallLayout(steps, Boolean(title));
  const { width, height } = WATERFALL_SIZE;
  const description = title
    ? t("analytics.waterfallAriaTitled", { title, count: steps.length })
    : t("analytics.waterfallAria", { count: steps.length });
  const labelY = layout.plot.top + layout.plot.height + 16;
  return (
    <svg className="waterfall-chart" viewBox={`0 0 ${width} ${height}`} width={width} height={height} role="img" aria-label={description}>
      {title && (
        <text x={width / 2} y={22} textAnchor="middle" className="chart-title">
          {title}
        </text>
      )}
      {layout.zeroY !== null && (
        <line x1={layout.plot.left} x2={layout.plot.left + layout.plot.width} y1={layout.zeroY} y2={layout.zeroY} className="chart-zero" strokeDasharray="4 3" />
      )}
      {layout.bars.map((bar, i) => {
        const next = layout.bars[i + 1];
        const cx = bar.x + bar.width / 2;
        return (
          <g key={i} data-testid="waterfall-bar" data-kind={bar.kind}>
            <rect x={bar.x} y={bar.y} width={bar.width} height={bar.height} rx={3} fill={FILL[bar.kind]} fillOpacity={OPACITY[bar.kind]} />
            <text x={cx} y={bar.y - 6} textAnchor="middle" className="chart-amount">
              {formatCurrency(bar.amount, "PLN", i18n.language)}
            </text>
            {next && (
              <line x1={bar.x + bar.width} x2={next.x} y1={bar.endY} y2={bar.endY} className="chart-connector" strokeDasharray="3 3" />
            )}
            <text
              x={cx}
              y={labelY}
              textAnchor={layout.rotateLabels ? "end" : "middle"}
              transform={layout.rotateLabels ? `rotate(-45 ${cx} ${labelY})` : undefined}
              className="chart-label"
            >
              {bar.label}
            </text>
          </g>
        );
      })}
    </svg>
  );
}
