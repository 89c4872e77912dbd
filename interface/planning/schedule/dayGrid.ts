// The schedule tab's day grid: local days from today, and which production
// orders a printer has on each.
import { parseDateValue } from "../../shell/format/dates";
import { localDateText } from "../localTime";

export const DAY_COUNTS = [7, 14, 30] as const;

/** Local midnights of today and the days after, `count` in all. */
export function gridDays(today: Date, count: number): Date[] {
  return Array.from({ length: count }, (_, i) => new Date(today.getFullYear(), today.getMonth(), today.getDate() + i));
}

export interface GridOrder {
  printer_id: string | null;
  scheduled_start: string | null;
  scheduled_end: string | null;
}

/** The local calendar dates an order spans; null for an order without a (valid) start. */
export function orderDays(order: GridOrder): { first: string; last: string } | null {
  const start = parseDateValue(order.scheduled_start);
  if (!start) return null;
  const end = parseDateValue(order.scheduled_end) ?? start;
  const first = localDateText(start);
  const last = localDateText(end < start ? start : end);
  return { first, last };
}

/** The orders of the printer that run on the local day. */
export function ordersOnDay<T extends GridOrder>(orders: T[], printerId: string, day: Date): T[] {
  const text = localDateText(day);
  return orders.filter((o) => {
    if (o.printer_id !== printerId) return false;
    const span = orderDays(o);
    return span !== null && span.first <= text && text <= span.last;
  });
}
