import { useEffect, useState, type KeyboardEvent, type ReactNode } from "react";
import { observeElementRect, useVirtualizer, type Virtualizer } from "@tanstack/react-virtual";

/** Rows drawn above and below the visible ones. */
export const OVERSCAN = 8;

interface Props {
  count: number;
  virtual: boolean;
  scrollArea: HTMLDivElement | null;
  estimatedRowHeight: number;
  /** Height of the scroll area, used before it has been measured. */
  viewportHeight: number;
  colSpan: number;
  focusedIndex: number;
  empty: ReactNode;
  renderRow(index: number, virtualRow?: { className: string; measure: (el: Element | null) => void }): ReactNode;
  onKeyDown(event: KeyboardEvent<HTMLTableSectionElement>): void;
}

const noMeasure = () => {};

/** False until the frame after the first one that showed the virtual list has been painted. */
function useMeasuringAfterPaint(virtual: boolean): boolean {
  const [measuring, setMeasuring] = useState(false);
  useEffect(() => {
    if (!virtual || measuring) return;
    // A frame callback runs before that frame's paint; the one it asks for runs after it.
    let inner = 0;
    const outer = requestAnimationFrame(() => {
      inner = requestAnimationFrame(() => setMeasuring(true));
    });
    return () => {
      cancelAnimationFrame(outer);
      cancelAnimationFrame(inner);
    };
  }, [virtual, measuring]);
  return measuring;
}

export function TableBody(props: Props) {
  const { count, virtual, scrollArea, estimatedRowHeight, viewportHeight, colSpan, focusedIndex } = props;
  const virtualizer = useVirtualizer({
    count: virtual ? count : 0,
    // A list drawn whole has nothing to measure: reading its area's size would lay the page out
    // in the middle of the commit that draws it.
    enabled: virtual,
    getScrollElement: () => scrollArea,
    estimateSize: () => estimatedRowHeight,
    overscan: OVERSCAN,
    initialRect: { width: 0, height: viewportHeight },
    // An area not laid out (a hidden tab) reports no height: it draws the rows of its set height.
    observeElementRect: (instance: Virtualizer<HTMLDivElement, Element>, report: (rect: { width: number; height: number }) => void) =>
      observeElementRect(instance, (rect) => report(rect.height > 0 ? rect : { width: rect.width, height: viewportHeight })),
    // A row that is not laid out (yet) measures 0; it keeps the estimate instead.
    measureElement: (el) => el.getBoundingClientRect().height || estimatedRowHeight,
  });

  // The first rows are drawn at the estimated height and painted; only then are the drawn rows
  // measured (a measurement that differs from the estimate moves the rows below and draws again,
  // which would otherwise happen before anything shows).
  const measuring = useMeasuringAfterPaint(virtual);

  // A row moved to by the keyboard is scrolled into the drawn range first.
  useEffect(() => {
    if (virtual && focusedIndex >= 0) virtualizer.scrollToIndex(focusedIndex, { align: "auto" });
  }, [virtual, focusedIndex, virtualizer]);

  if (count === 0) {
    return (
      <tbody onKeyDown={props.onKeyDown}>
        <tr className="table-empty-row">
          <td colSpan={colSpan} className="table-empty">
            {props.empty}
          </td>
        </tr>
      </tbody>
    );
  }

  if (!virtual) {
    return <tbody onKeyDown={props.onKeyDown}>{Array.from({ length: count }, (_, i) => props.renderRow(i))}</tbody>;
  }

  const items = virtualizer.getVirtualItems();
  const top = items.length ? items[0].start : 0;
  const bottom = items.length ? virtualizer.getTotalSize() - items[items.length - 1].end : 0;
  return (
    <tbody onKeyDown={props.onKeyDown} data-virtual="true" data-total-height={virtualizer.getTotalSize()}>
      {top > 0 && <tr aria-hidden="true" className="table-virtual-spacer" style={{ height: top }} />}
      {items.map((item) =>
        props.renderRow(item.index, {
          className: item.index % 2 === 1 ? "table-virtual-row--odd" : "",
          measure: measuring ? virtualizer.measureElement : noMeasure,
        }),
      )}
      {bottom > 0 && <tr aria-hidden="true" className="table-virtual-spacer" style={{ height: bottom }} />}
    </tbody>
  );
}
