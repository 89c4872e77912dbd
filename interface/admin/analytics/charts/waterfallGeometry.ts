// Where the margin waterfall's bars, amounts, connectors and labels go.
import type { WaterfallStep } from "../../../shell/spreadsheet/marginWaterfall";

export const WATERFALL_SIZE = { width: 600, height: 300 };

export interface WaterfallBar {
  x: number;
  y: number;
  width: number;
  height: number;
  kind: "up" | "down" | "total";
  /** The amount written above the bar (the running sum for a total). */
  amount: number;
  label: string;
  /** Level (in pixels) at which the bar ends, where the connector to the next bar starts. */
  endY: number;
}

export interface WaterfallLayout {
  bars: WaterfallBar[];
  zeroY: number | null;
  rotateLabels: boolean;
  plot: { left: number; top: number; width: number; height: number };
}

export function waterfallLayout(steps: WaterfallStep[], hasTitle: boolean): WaterfallLayout {
  const margin = { top: hasTitle ? 40 : 20, bottom: 60, left: 50, right: 20 };
  const plot = {
    left: margin.left,
    top: margin.top,
    width: WATERFALL_SIZE.width - margin.left - margin.right,
    height: WATERFALL_SIZE.height - margin.top - margin.bottom,
  };
  let running = 0;
  const spans = steps.map((step) => {
    if (step.type === "total") return { from: 0, to: running, amount: running, kind: "total" as const };
    const from = running;
    const up = step.type === "positive" || step.type === "increase";
    running += up ? Math.abs(step.value) : -Math.abs(step.value);
    return { from, to: running, amount: step.value, kind: up ? ("up" as const) : ("down" as const) };
  });
  const ends = [0, ...spans.flatMap((s) => [s.from, s.to])];
  const low = Math.min(...ends);
  const high = Math.max(...ends);
  const range = high - low || 1;
  const lo = low - range * 0.1;
  const hi = high + range * 0.1;
  const yOf = (v: number) => plot.top + ((hi - v) / (hi - lo)) * plot.height;

  const n = Math.max(1, steps.length);
  const gap = Math.max(4, (plot.width * 0.08) / n);
  const width = Math.max(16, (plot.width - gap * (n + 1)) / n);
  const bars = spans.map((span, i) => {
    const top = yOf(Math.max(span.from, span.to));
    const bottom = yOf(Math.min(span.from, span.to));
    return {
      x: plot.left + gap + i * (width + gap),
      y: top,
      width,
      height: Math.max(2, bottom - top),
      kind: span.kind,
      amount: span.amount,
      label: steps[i].label,
      endY: yOf(span.to),
    };
  });
  return {
    bars,
    zeroY: lo < 0 ? yOf(0) : null,
    rotateLabels: steps.length > 4 || steps.some((s) => s.label.length > 8),
    plot,
  };
}
