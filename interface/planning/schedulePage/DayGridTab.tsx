// Production orders per printer and day, from today for the chosen number of days.
import { useCallback, useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../shell/auth";
import { useToast } from "../../shell/notices/ToastProvider";
import { Skeleton } from "../../shell/components/Skeleton";
import { errorText } from "../../shell/notices/errorText";
import { localDateText } from "../localTime";
import { gridDays, ordersOnDay } from "../schedule/dayGrid";
import { hasGridOrders, loadGridOrders, loadSchedulePrinters, type GridOrderRow, type SchedulePrinter } from "../schedule/scheduleQueries";
import type { TabProps } from "./SchedulePage";

const BORDER: Record<string, string> = { in_progress: "var(--accent)", planned: "var(--teal)" };

// Printers whose orders are read together: a block of rows is read when one of its rows comes
// into view, so the grid carries the orders of the rows a user sees, not of the whole farm.
const PRINTERS_PER_READ = 20;

export function DayGridTab({ days, lastMutation }: TabProps & { days: number }) {
  const { t, i18n } = useTranslation();
  // A stored state the dictionaries do not know shows as stored rather than as a key.
  const stateText = (state: string | null) => (!state ? "—" : i18n.exists(`schedule.printerState.${state}`) ? t(`schedule.printerState.${state}`) : state);
  const { user } = useAuth();
  const toast = useToast();
  const [printers, setPrinters] = useState<SchedulePrinter[] | null>(null);
  const [blocks, setBlocks] = useState<ReadonlyMap<number, GridOrderRow[]>>(new Map());
  const [anyOrder, setAnyOrder] = useState(false);
  const userId = user?.id;
  // The reading in force (account, days, printers) and the blocks it asked for; a later reading drops the replies of an earlier one.
  const reading = useRef<{ printers: SchedulePrinter[]; from: Date; until: Date; asked: Set<number> } | null>(null);
  const shownBlocks = useRef(new Set<number>([0]));
  const tbody = useRef<HTMLTableSectionElement>(null);

  const readBlock = useCallback((block: number) => {
    const at = reading.current;
    if (!userId || !at || at.asked.has(block) || block * PRINTERS_PER_READ >= at.printers.length) return;
    at.asked.add(block);
    const ids = at.printers.slice(block * PRINTERS_PER_READ, (block + 1) * PRINTERS_PER_READ).map((p) => p.id);
    loadGridOrders(userId, { from: at.from, until: at.until }, ids).then(
      (o) => {
        if (reading.current === at) setBlocks((m) => new Map(m).set(block, o));
      },
      (e) => {
        at.asked.delete(block);
        toast.error(errorText(e, t));
      },
    );
  }, [userId]); // eslint-disable-line react-hooks/exhaustive-deps -- toast and t are stable

  useEffect(() => {
    if (!userId) return;
    // Only the orders of the days shown are read; whether there are any at all is asked apart.
    const shown = gridDays(new Date(), days);
    const until = new Date(shown[shown.length - 1].getTime());
    until.setDate(until.getDate() + 1);
    let current = true;
    Promise.all([loadSchedulePrinters(userId), hasGridOrders(userId)]).then(
      ([p, any]) => {
        if (!current) return;
        reading.current = { printers: p, from: shown[0], until, asked: new Set() };
        // Blocks out of view are read again when they come back into it.
        setBlocks((m) => new Map([...m].filter(([block]) => shownBlocks.current.has(block))));
        setPrinters(p);
        setAnyOrder(any);
        for (const block of shownBlocks.current) readBlock(block);
      },
      (e) => {
        setPrinters((p) => p ?? []);
        toast.error(errorText(e, t));
      },
    );
    return () => {
      current = false;
    };
  }, [userId, lastMutation, days]); // eslint-disable-line react-hooks/exhaustive-deps -- reload on the account, the days shown and the change counter only

  const byPrinter = useMemo(() => {
    const map = new Map<string, GridOrderRow[]>();
    for (const list of blocks.values()) {
      for (const o of list) {
        const mine = o.printer_id === null ? undefined : map.get(o.printer_id);
        if (mine) mine.push(o);
        else if (o.printer_id !== null) map.set(o.printer_id, [o]);
      }
    }
    return map;
  }, [blocks]);

  // Which blocks of rows are in view (or near it): those are read, and read again after a change.
  useEffect(() => {
    const rows = tbody.current ? [...tbody.current.querySelectorAll<HTMLElement>("tr[data-block]")] : [];
    if (rows.length === 0) return;
    if (typeof IntersectionObserver === "undefined") {
      for (const row of rows) readBlock(Number(row.dataset.block));
      return;
    }
    const inView = new Set<Element>();
    const observer = new IntersectionObserver((entries) => {
      for (const e of entries) {
        if (e.isIntersecting) inView.add(e.target);
        else inView.delete(e.target);
      }
      shownBlocks.current = new Set([...inView].map((row) => Number((row as HTMLElement).dataset.block)));
      for (const block of shownBlocks.current) readBlock(block);
    }, { rootMargin: "300px 0px" });
    for (const row of rows) observer.observe(row);
    return () => observer.disconnect();
  }, [printers, readBlock]);

  if (printers === null) return <Skeleton variant="line" count={6} />;
  if (printers.length === 0) return <div className="plan-card">{t("common.empty")}</div>;
  const today = new Date();
  const columns = gridDays(today, days);
  const todayText = localDateText(today);
  const weekday = new Intl.DateTimeFormat(i18n.language, { weekday: "short" });
  return (
    <div className="day-grid-wrap">
      <table className="day-grid">
        <thead>
          <tr>
            <th scope="col">{t("schedule.printer")}</th>
            {columns.map((d) => {
              const isToday = localDateText(d) === todayText;
              return (
                <th key={d.getTime()} scope="col" className={isToday ? "today" : undefined}>
                  {/* the weekday comes from the language's calendar, not from the dictionaries */}
                  <span translate="no">{weekday.format(d)}</span> {isToday ? <strong>{d.getDate()}</strong> : d.getDate()}
                </th>
              );
            })}
          </tr>
        </thead>
        <tbody ref={tbody}>
          {printers.map((p, i) => (
            <tr key={p.id} data-block={Math.floor(i / PRINTERS_PER_READ)}>
              <th scope="row">
                <span translate="no">{p.name}</span> <span className="plan-pill">{stateText(p.status)}</span>
              </th>
              {columns.map((d) => (
                <td key={d.getTime()} className={localDateText(d) === todayText ? "today" : undefined}>
                  {ordersOnDay(byPrinter.get(p.id) ?? [], p.id, d).map((o) => (
                    <div key={o.id} className="grid-block" style={{ borderLeftColor: BORDER[o.status] ?? "var(--text-muted)" }}
                      title={`${o.model_name ?? "?"} × ${o.quantity}`} translate="no">
                      {o.model_name ?? "?"} ×{o.quantity}
                    </div>
                  ))}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
      {!anyOrder && <p className="plan-muted">{t("schedule.noJobs")}</p>}
    </div>
  );
}
