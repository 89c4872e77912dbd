// A spool's fill: current over initial weight, with markers at the given weights.
import { fillLevel } from "../filamentRules";

export interface FillBarProps {
  current: number;
  initial: number;
  /** Weights (g) to mark on the bar. */
  markers?: (number | null | undefined)[];
  label: string;
}

export function FillBar({ current, initial, markers = [], label }: FillBarProps) {
  const { percent, tone } = fillLevel(current, initial);
  return (
    <div className="fill-bar" role="meter" aria-label={label} aria-valuemin={0} aria-valuemax={100} aria-valuenow={Math.round(percent)}>
      <div className={`fill-bar-level fill-${tone}`} style={{ width: `${percent}%` }} />
      {markers.filter((m): m is number => typeof m === "number" && initial > 0).map((m, i) => (
        <span key={i} className="fill-bar-marker" style={{ left: `${Math.min(100, (m / initial) * 100)}%` }} />
      ))}
    </div>
  );
}
