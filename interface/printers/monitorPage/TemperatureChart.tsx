// The last day's temperatures: hotend in the danger colour, bed in the primary one.
import type { TemperatureSample } from "../status/telemetry";

const W = 600, H = 150, TOP = 10, RIGHT = 10, BOTTOM = 20, LEFT = 40;

export function TemperatureChart({ samples, label }: { samples: TemperatureSample[]; label: string }) {
  const top = Math.max(1, ...samples.map((s) => Math.max(s.hotendTemp, s.bedTemp)));
  const x = (i: number) => LEFT + (samples.length > 1 ? (i / (samples.length - 1)) * (W - LEFT - RIGHT) : 0);
  const y = (v: number) => TOP + (1 - v / top) * (H - TOP - BOTTOM);
  const line = (pick: (s: TemperatureSample) => number) => samples.map((s, i) => `${i === 0 ? "M" : "L"}${x(i).toFixed(1)},${y(pick(s)).toFixed(1)}`).join(" ");
  return (
    <svg viewBox={`0 0 ${W} ${H}`} role="img" aria-label={label} className="monitor-chart">
      <text x={LEFT - 4} y={TOP + 8} textAnchor="end" className="monitor-axis">{`${Math.round(top)}°`}</text>
      <text x={LEFT - 4} y={H - BOTTOM} textAnchor="end" className="monitor-axis">0°</text>
      <line x1={LEFT} y1={H - BOTTOM} x2={W - RIGHT} y2={H - BOTTOM} stroke="var(--border)" />
      {samples.length > 0 && <path d={line((s) => s.hotendTemp)} fill="none" stroke="var(--danger)" strokeWidth={1.5} />}
      {samples.length > 0 && <path d={line((s) => s.bedTemp)} fill="none" stroke="var(--accent)" strokeWidth={1.5} />}
    </svg>
  );
}
