import { useTranslation } from "react-i18next";
import { formatCurrency } from "../../../shell/format";
import type { Lists } from "../dashboardReads";
import { useLiveStatuses } from "../../../printers/status/useLiveStatuses";

const ORDER_STATUS: Record<string, string> = {
  new: "orders.statusNew", in_progress: "orders.statusInProgress", ready: "orders.statusReady",
  delivered: "orders.statusDelivered", cancelled: "orders.statusCancelled",
};

const pillOf = (status: string) => (status === "busy" || status === "paused" ? "pill-progress" : status === "free" ? "pill-done" : "pill-new");

function Empty() {
  const { t } = useTranslation();
  return <p className="muted">{t("common.empty")}</p>;
}

// The live state in the widget's own words: idle is free, printing is busy.
const LIVE_WORD: Record<string, string> = { idle: "free", printing: "busy", paused: "paused", error: "error", offline: "offline" };

export function PrinterStatusWidget({ data }: { data: Lists }) {
  const { t } = useTranslation();
  const live = useLiveStatuses();
  if (data.printers.length === 0) return <Empty />;
  return (
    <ul className="widget-list">
      {data.printers.map((p) => {
        // The live state where the status service has one, as on every other page.
        const status = LIVE_WORD[live.get(p.id)?.state ?? ""] ?? p.status;
        return (
          <li key={p.id}>
            <span className="widget-name">{p.name}</span>
            <span className={`dash-pill ${pillOf(status)}`}>{t(`dashboard.printerStatus.${status}`, { defaultValue: status })}</span>
          </li>
        );
      })}
    </ul>
  );
}

export function QueueStatusWidget({ data }: { data: Lists }) {
  const { t } = useTranslation();
  if (data.jobs.length === 0) return <Empty />;
  return (
    <ul className="widget-list">
      {data.jobs.map((j) => (
        <li key={j.id}>
          <span className="widget-name">{j.model ?? "—"}</span>
          <span className="muted">{j.printer ?? "—"}</span>
          <span className={`dash-pill ${j.status === "printing" ? "pill-progress" : "pill-new"}`}>{t(`dashboard.jobStatus.${j.status}`, { defaultValue: j.status })}</span>
        </li>
      ))}
    </ul>
  );
}

/** Job names with a bar; the bar fills only where a job's progress is known. */
export function ProductionTimelineWidget({ data }: { data: Lists }) {
  if (data.jobs.length === 0) return <Empty />;
  return (
    <ul className="widget-list">
      {data.jobs.map((j) => (
        <li key={j.id} className="widget-progress">
          <span className="widget-name">{j.model ?? "—"}</span>
          <span className="dash-bar-track" aria-hidden="true">
            <span className="dash-bar-fill" style={{ width: `${Math.max(0, Math.min(100, j.progress ?? 0))}%` }} />
          </span>
          {j.progress !== null && <span className="muted">{Math.round(j.progress)}%</span>}
        </li>
      ))}
    </ul>
  );
}

export function RecentOrdersWidget({ data }: { data: Lists }) {
  const { t, i18n } = useTranslation();
  if (data.orders.length === 0) return <Empty />;
  return (
    <ul className="widget-list">
      {data.orders.map((o) => (
        <li key={o.id}>
          <span className="widget-name">{o.customer || "—"}</span>
          <span className="dash-pill pill-new">{ORDER_STATUS[o.status] ? t(ORDER_STATUS[o.status]) : o.status}</span>
          <span className="num">{formatCurrency(o.total, o.currency || "PLN", i18n.language)}</span>
        </li>
      ))}
    </ul>
  );
}
