// Arrow-key movement over a grid of items laid out row by row, without
// wrapping; Enter or Space activates the focused item.
import { useCallback, useRef, useState, type KeyboardEvent } from "react";

export interface GridNavigationOptions {
  rows: number;
  cols: number;
  itemCount: number;
  onActivate: (index: number) => void;
}

/** Where an arrow key leads from `index`, or null when there is no item there. */
export function gridMove(key: string, index: number, rows: number, cols: number, itemCount: number): number | null {
  const row = Math.floor(index / cols);
  const col = index % cols;
  switch (key) {
    case "ArrowRight":
      return col + 1 < cols && index + 1 < itemCount ? index + 1 : null;
    case "ArrowLeft":
      return col > 0 ? index - 1 : null;
    case "ArrowDown":
      return row + 1 < rows && index + cols < itemCount ? index + cols : null;
    case "ArrowUp":
      return row > 0 ? index - cols : null;
    default:
      return null;
  }
}

const ARROWS = new Set(["ArrowRight", "ArrowLeft", "ArrowDown", "ArrowUp"]);

export function useGridNavigation({ rows, cols, itemCount, onActivate }: GridNavigationOptions) {
  const [focusedIndex, setFocusedIndex] = useState(0);
  const elements = useRef<(HTMLElement | null)[]>([]);

  const onKeyDown = useCallback(
    (e: KeyboardEvent) => {
      if (ARROWS.has(e.key)) {
        e.preventDefault();
        const next = gridMove(e.key, focusedIndex, rows, cols, itemCount);
        if (next === null) return;
        setFocusedIndex(next);
        elements.current[next]?.focus();
      } else if (e.key === "Enter" || e.key === " ") {
        // The one activation path for keys: the tile's own key-made click is ignored.
        e.preventDefault();
        onActivate(focusedIndex);
      }
    },
    [focusedIndex, rows, cols, itemCount, onActivate],
  );

  const registerRef = useCallback(
    (index: number) => (element: HTMLElement | null) => {
      elements.current[index] = element;
    },
    [],
  );
  return { focusedIndex, setFocusedIndex, onKeyDown, registerRef };
}
