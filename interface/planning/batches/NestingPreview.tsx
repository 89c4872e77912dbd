// Drawing of a plate layout: the bed to scale, a 50 mm grid, each job's boxes
// in its colour with a label, and the jobs that did not fit listed below.
import { RotateCw } from "lucide-react";
import { useTranslation } from "react-i18next";
import type { NestingLayout } from "./nestingTypes";

const BORDER = 32;
// Names of the user's models; React types leave the attribute off SVG elements.
const NOT_TRANSLATED = { translate: "no" } as object;
// Box colours are fixed (the same in both themes), so their labels are always dark.
const COLOURS = ["#f2b84a", "#5bc7c2", "#a78bfa", "#ff8b6e", "#6ddc91", "#7ba8ff", "#ff7a8d", "#ffc26b"];

/** The text itself when short enough, else its first n - 1 characters and "…". */
export function cutText(text: string, n: number): string {
  return text.length <= n ? text : `${text.slice(0, n - 1)}…`;
}

export interface NestingPreviewProps {
  result: NestingLayout;
  width?: number;
  height?: number;
  showLabels?: boolean;
  highlightId?: string | null;
  jobMap?: Map<string, string> | Record<string, string>;
}

export function NestingPreview({ result, width = 400, height = 300, showLabels = true, highlightId = null, jobMap }: NestingPreviewProps) {
  const { t } = useTranslation();
  const names = jobMap instanceof Map ? jobMap : new Map(Object.entries(jobMap ?? {}));
  const bedW = result.bed_width_mm;
  const bedD = result.bed_depth_mm;
  const scale = bedW > 0 && bedD > 0 ? Math.min((width - 2 * BORDER) / bedW, (height - 2 * BORDER) / bedD) : 1;
  const ox = (width - bedW * scale) / 2;
  const oy = (height - bedD * scale) / 2;
  const colours = new Map<string, string>();
  for (const p of result.placements) if (!colours.has(p.job_id)) colours.set(p.job_id, COLOURS[colours.size % COLOURS.length]);
  const grid: number[] = [];
  for (let mm = 50; mm < Math.max(bedW, bedD); mm += 50) grid.push(mm);
  return (
    <div className="nesting-preview">
      <svg width={width} height={height} role="img" aria-label={t("nesting.previewAria")}>
        <rect x={ox} y={oy} width={bedW * scale} height={bedD * scale} rx={4} fill="var(--bg-elev-2)" stroke="var(--border)" />
        {grid.filter((mm) => mm < bedW).map((mm) => <line key={`x${mm}`} x1={ox + mm * scale} x2={ox + mm * scale} y1={oy} y2={oy + bedD * scale} stroke="var(--border-soft)" />)}
        {grid.filter((mm) => mm < bedD).map((mm) => <line key={`y${mm}`} y1={oy + mm * scale} y2={oy + mm * scale} x1={ox} x2={ox + bedW * scale} stroke="var(--border-soft)" />)}
        {result.placements.map((p, i) => {
          const w = p.width_mm * scale;
          const h = p.depth_mm * scale;
          const x = ox + p.x_mm * scale;
          const y = oy + p.y_mm * scale;
          const highlighted = p.job_id === highlightId;
          const label = names.get(p.job_id) ? cutText(String(names.get(p.job_id)), 12) : cutText(p.job_id, 8);
          const font = Math.min(11, Math.max(8, w / 7));
          return (
            <g key={i}>
              <title>{`${names.get(p.job_id) ?? p.job_id} ${p.width_mm}×${p.depth_mm} mm${p.rotated ? " ↻ 90°" : ""}`}</title>
              <rect x={x} y={y} width={w} height={h} rx={3} fill={colours.get(p.job_id)} opacity={highlighted ? 0.95 : 0.75}
                stroke={highlighted ? "var(--text)" : "none"} strokeWidth={highlighted ? 2 : 0} />
              {p.rotated && w > 18 && h > 18 && <RotateCw x={x + 2} y={y + 2} width={10} height={10} aria-hidden="true" />}
              {showLabels && w > 32 && h > 18 && (
                <text x={x + w / 2} y={y + h / 2} fontSize={font} textAnchor="middle" dominantBaseline="middle" fill="#111" {...NOT_TRANSLATED}>{label}</text>
              )}
            </g>
          );
        })}
        <text x={ox + (bedW * scale) / 2} y={oy + bedD * scale + 16} fontSize={11} textAnchor="middle" fill="var(--text-muted)">{bedW}mm</text>
        <text x={ox - 10} y={oy + (bedD * scale) / 2} fontSize={11} textAnchor="middle" fill="var(--text-muted)"
          transform={`rotate(-90 ${ox - 10} ${oy + (bedD * scale) / 2})`}>{bedD}mm</text>
      </svg>
      <span className="plan-muted">{Math.round(result.utilization_pct)}%</span>
      {result.overflow.length > 0 && (
        <div role="alert" className="plan-error">
          {t("nesting.overflowWarning", { count: result.overflow.length })}
          <ul className="plan-list">
            {result.overflow.map((o) => <li key={o.print_job_id} translate="no">{cutText(o.model_name, 24)} {o.width_mm}×{o.depth_mm} mm</li>)}
          </ul>
        </div>
      )}
    </div>
  );
}
