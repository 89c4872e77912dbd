// The drawing of the room: grid, zones, room elements and printers by state,
// with dragging (edit mode), panning and the wheel zoom.
import { useRef, useState, type PointerEvent, type WheelEvent } from "react";
import { useTranslation } from "react-i18next";
import { dropPosition, GRID_STEP_M, PX_PER_M, zoomBy } from "../floorPlan/floorPlanGeometry";
import type { FloorPlanLayout, PlanPrinterState, PlanState } from "../floorPlan/floorPlanStore";

const STATE_FILL: Record<PlanState, string> = { idle: "var(--success)", printing: "var(--info)", error: "var(--danger)", maintenance: "var(--warn)", offline: "var(--text-muted)" };
const ICON: Record<PlanState, string> = { error: "⚠", maintenance: "🔧", offline: "⛓", idle: "🖨", printing: "🖨" };

export interface FloorPlanCanvasProps {
  layout: FloorPlanLayout;
  states: Map<string, PlanPrinterState>;
  editing: boolean;
  onMove(printerId: string, x: number, y: number): void;
}

export function FloorPlanCanvas({ layout, states, editing, onMove }: FloorPlanCanvasProps) {
  const { t } = useTranslation();
  const [zoom, setZoom] = useState(1);
  const [pan, setPan] = useState({ x: 0, y: 0 });
  const [drag, setDrag] = useState<{ kind: "pan"; from: { x: number; y: number } } | { kind: "printer"; id: string } | null>(null);
  const [hover, setHover] = useState<string | null>(null);
  const svg = useRef<SVGSVGElement>(null);
  const width = layout.gridWidth * PX_PER_M;
  const height = layout.gridHeight * PX_PER_M;

  const metresAt = (event: PointerEvent) => {
    const box = svg.current!.getBoundingClientRect();
    const scale = box.width / width;
    return { x: (event.clientX - box.left) / scale / PX_PER_M, y: (event.clientY - box.top) / scale / PX_PER_M };
  };
  // The pointer stays captured while a button is held, so a drag past the drawing's edge still moves.
  const capture = (event: PointerEvent) => svg.current?.setPointerCapture?.(event.pointerId);
  const down = (event: PointerEvent<SVGSVGElement>) => {
    if (event.button === 1 || (event.button === 0 && (event.shiftKey || event.ctrlKey))) {
      capture(event);
      setDrag({ kind: "pan", from: { x: event.clientX - pan.x, y: event.clientY - pan.y } });
    }
  };
  const move = (event: PointerEvent<SVGSVGElement>) => {
    if (!drag) return;
    if (drag.kind === "pan") setPan({ x: event.clientX - drag.from.x, y: event.clientY - drag.from.y });
    else {
      const placed = layout.printers.find((p) => p.printer_id === drag.id);
      if (!placed) return;
      const at = metresAt(event);
      const next = dropPosition({ x: at.x - placed.width / 2, y: at.y - placed.height / 2 }, placed, { width: layout.gridWidth, height: layout.gridHeight });
      onMove(drag.id, next.x, next.y);
    }
  };
  const wheel = (event: WheelEvent) => setZoom((z) => zoomBy(z, event.deltaY < 0 ? 1 : -1));

  const lines = [];
  for (let m = 0; m <= layout.gridWidth + 1e-9; m += GRID_STEP_M) lines.push(<line key={`v${m}`} x1={m * PX_PER_M} y1={0} x2={m * PX_PER_M} y2={height} className={Number.isInteger(m) ? "plan-grid-major" : "plan-grid"} />);
  for (let m = 0; m <= layout.gridHeight + 1e-9; m += GRID_STEP_M) lines.push(<line key={`h${m}`} x1={0} y1={m * PX_PER_M} x2={width} y2={m * PX_PER_M} className={Number.isInteger(m) ? "plan-grid-major" : "plan-grid"} />);
  const hovered = hover ? states.get(hover) : undefined;

  return (
    <div className="plan-frame" onWheel={wheel} data-testid="floor-plan">
      <svg
        ref={svg} viewBox={`0 0 ${width} ${height}`} width={width * zoom} height={height * zoom} style={{ transform: `translate(${pan.x}px, ${pan.y}px)` }}
        onPointerDown={down} onPointerMove={move} onPointerUp={() => setDrag(null)} onPointerCancel={() => setDrag(null)} role="group" aria-label={layout.name}
      >
        <rect x={0} y={0} width={width} height={height} className="plan-floor" />
        {lines}
        {layout.zones.map((z) => (
          <g key={z.id} data-testid={`zone-${z.id}`}>
            <rect x={z.x * PX_PER_M} y={z.y * PX_PER_M} width={z.width * PX_PER_M} height={z.height * PX_PER_M} rx={8} fill={z.color} fillOpacity={0.2} stroke={z.color} strokeOpacity={0.5} strokeWidth={1.5} />
            <text x={z.x * PX_PER_M + 8} y={z.y * PX_PER_M + 16} className="plan-label">{z.name}</text>
          </g>
        ))}
        {layout.roomElements.map((e) => {
          const cx = (e.x + e.width / 2) * PX_PER_M, cy = (e.y + e.height / 2) * PX_PER_M;
          return (
            <g key={e.id} transform={`rotate(${e.rotation} ${cx} ${cy})`}>
              <rect x={e.x * PX_PER_M} y={e.y * PX_PER_M} width={e.width * PX_PER_M} height={e.height * PX_PER_M} rx={e.type === "shelf" ? 3 : e.type === "door" ? 2 : 0} className={`plan-element plan-${e.type}`} />
              {(e.type === "door" || e.type === "power_outlet") && <text x={cx} y={cy + 4} textAnchor="middle" className="plan-icon">{e.type === "door" ? "🚪" : "🔌"}</text>}
              {e.label && <text x={cx} y={(e.y + e.height) * PX_PER_M + 12} textAnchor="middle" className="plan-label">{e.label}</text>}
            </g>
          );
        })}
        {layout.printers.map((p) => {
          const state = states.get(p.printer_id);
          const word: PlanState = state?.state ?? "idle";
          const x = p.x * PX_PER_M, y = p.y * PX_PER_M, w = p.width * PX_PER_M, h = p.height * PX_PER_M;
          const side = Math.min(w, h);
          const label = p.label || state?.name || p.printer_id;
          const progress = word === "printing" && state?.progress != null ? state.progress : null;
          const r = 0.42 * side;
          const ring = 2 * Math.PI * r;
          const spoken = `${label} — ${t(`floorPlan.state_${word}`)}${progress !== null ? ` (${Math.round(progress)}%)` : ""}`;
          return (
            <g
              key={p.printer_id} tabIndex={0} role="img" aria-label={spoken} data-testid={`plan-printer-${p.printer_id}`} data-x={p.x} data-y={p.y}
              transform={`rotate(${p.rotation} ${x + w / 2} ${y + h / 2})`} className={editing ? "plan-printer plan-draggable" : "plan-printer"}
              onPointerDown={(event) => {
                if (editing && event.button === 0 && !event.shiftKey && !event.ctrlKey) {
                  event.stopPropagation();
                  capture(event);
                  setDrag({ kind: "printer", id: p.printer_id });
                }
              }}
              onPointerEnter={() => !drag && setHover(p.printer_id)} onPointerLeave={() => setHover(null)}
            >
              <rect x={x} y={y} width={w} height={h} rx={8} fill={STATE_FILL[word]} />
              {progress !== null && (
                <circle cx={x + w / 2} cy={y + h / 2} r={r} fill="none" stroke="var(--text)" strokeWidth={3} strokeDasharray={`${(progress / 100) * ring} ${ring}`} transform={`rotate(-90 ${x + w / 2} ${y + h / 2})`} />
              )}
              <text x={x + w / 2} y={y + h / 2 + 0.35 * side * 0.35} textAnchor="middle" fontSize={0.35 * side} aria-hidden="true">{ICON[word]}</text>
              {word === "error" && <g><circle cx={x + w} cy={y} r={8} fill="var(--danger)" /><text x={x + w} y={y + 4} textAnchor="middle" className="plan-badge">!</text></g>}
              <text x={x + w / 2} y={y + h + 14} textAnchor="middle" className="plan-label">{label}</text>
              {progress !== null && <text x={x + w / 2} y={y + h + 26} textAnchor="middle" className="plan-label">{`${Math.round(progress)}%`}</text>}
            </g>
          );
        })}
      </svg>
      {hovered && !drag && (
        <div className="plan-tooltip" role="tooltip">
          <strong translate="no">{hovered.name}</strong>
          <span>{`${t("floorPlan.status")} `}<span className="fleet-pill">{t(`floorPlan.state_${hovered.state}`)}</span></span>
          {hovered.jobName && <span>{`${t("floorPlan.job")} `}<span translate="no">{hovered.jobName}</span></span>}
          {hovered.progress !== null && <span>{`${t("floorPlan.progress")} ${Math.round(hovered.progress)}%`}</span>}
        </div>
      )}
      <div className="plan-legend">
        {(Object.keys(STATE_FILL) as PlanState[]).map((s) => (
          <span key={s} className="fleet-pill"><span className="fleet-dot" style={{ background: STATE_FILL[s] }} aria-hidden="true" />{t(`floorPlan.state_${s}`)}</span>
        ))}
        <span className="fleet-pill" data-testid="plan-zoom">{`${Math.round(zoom * 100)}%`}</span>
      </div>
    </div>
  );
}
