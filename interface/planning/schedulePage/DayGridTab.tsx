// Production orders per printer and day, from today for the chosen number of days.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../shell/auth";
import { useToast } from "../../shell/notices/ToastProvider";
import { Skeleton } from "../../shell/components/Skeleton";
import { errorText } from "../../sales/errorText";
import { localDateText } from "../localTime";
import { gridDays, ordersOnDay } from "../schedule/dayGrid";
import { hasGridOrders, loadGridOrders, loadSchedulePrinters, type GridOrderRow, type SchedulePrinter } from "../schedule/scheduleQueries";
import type { TabProps } from "./SchedulePage";

const BORDER: Record<string, string> = { in_progress: "var(--accent)", planned: "var(--teal)" };

export function DayGridTab({ days, lastMutation }: TabProps & { days: number }) {
  const { t, i18n } = useTranslation();
  // A stored state the dictionaries do not know shows as stored rather than as a key.
  const stateText = (state: string | null) => (!state ? "—" : i18n.exists(`schedule.printerState.${state}`) ? t(`schedule.printerState.${state}`) : state);
  const { user } = useAuth();
  const toast = useToast();
  const [printers, setPrinters] = useState<SchedulePrinter[] | null>(null);
  const [orders, setOrders] = useState<GridOrderRow[]>([]);
  const [anyOrder, setAnyOrder] = useState(false);
  const userId = user?.id;

  useEffect(() => {
    if (!userId) return;
    // Only the orders of the days shown are read; whether there are any at all is asked apart.
    const shown = gridDays(new Date(), days);
    const until = new Date(shown[shown.length - 1].getTime());
    until.setDate(until.getDate() + 1);
    Promise.all([loadSchedulePrinters(userId), loadGridOrders(userId, { from: shown[0], until }), hasGridOrders(userId)]).then(
      ([p, o, any]) => {
        setPrinters(p);
        setOrders(o);
        setAnyOrder(any);
      },
      (e) => {
        setPrinters((p) => p ?? []);
        toast.error(errorText(e, t));
      },
    );
  }, [userId, lastMutation, days]); // eslint-disable-line react-hooks/exhaustive-deps -- reload on the account, the days shown and the change counter only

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
        <tbody>
          {printers.map((p) => (
            <tr key={p.id}>
              <th scope="row">
                <span translate="no">{p.name}</span> <span className="plan-pill">{stateText(p.status)}</span>
              </th>
              {columns.map((d) => (
                <td key={d.getTime()} className={localDateText(d) === todayText ? "today" : undefined}>
                  {ordersOnDay(orders, p.id, d).map((o) => (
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
