import { useState } from "react";
import { useTranslation } from "react-i18next";
import { AlertTriangle } from "lucide-react";
import { formatDate, formatDateTime } from "../../../shell/format";
import type { Alerts } from "../dashboardReads";

const SEVERITY_TEXT = { critical: "dashboard.severityCritical", warning: "dashboard.severityWarning", info: "dashboard.severityInfo" } as const;

export function StockAlertsWidget({ data }: { data: Alerts }) {
  const { t } = useTranslation();
  const [all, setAll] = useState(false);
  if (data.stock.length === 0) return <p className="muted">{t("dashboard.noAlerts")}</p>;
  const shown = all ? data.stock : data.stock.slice(0, 5);
  return (
    <>
      <ul className="widget-list">
        {shown.map((a) => (
          <li key={a.filament_id} className={`alert-${a.severity}`}>
            <AlertTriangle size={14} aria-hidden="true" className="alert-icon" />
            <span className="widget-name">{a.filament_name}</span>
            <span className={`dash-pill severity-${a.severity}`}>{t(SEVERITY_TEXT[a.severity])}</span>
            <span className="muted">{t("dashboard.stockoutDays", { days: a.days_until_stockout })}</span>
          </li>
        ))}
      </ul>
      {data.stock.length > 5 && (
        <button type="button" className="btn-link" onClick={() => setAll(!all)}>
          {all ? t("dashboard.showLess") : t("dashboard.showAllAlerts", { count: data.stock.length })}
        </button>
      )}
    </>
  );
}

export function DeadlinesWidget({ data }: { data: Alerts }) {
  const { t, i18n } = useTranslation();
  if (data.deadlines.length === 0) return <p className="muted">{t("common.empty")}</p>;
  return (
    <ul className="widget-list">
      {data.deadlines.map((d) => (
        <li key={`${d.kind}-${d.id}`}>
          <span aria-hidden="true">{d.kind === "order" ? "📦" : "🔧"}</span>
          <span className="widget-name">{d.title}</span>
          <span className="muted">{formatDate(d.at, i18n.language)}</span>
        </li>
      ))}
    </ul>
  );
}

export function NotificationFeedWidget({ data }: { data: Alerts }) {
  const { t, i18n } = useTranslation();
  if (data.notifications.length === 0) return <p className="muted">{t("common.empty")}</p>;
  return (
    <ul className="widget-list">
      {data.notifications.map((n) => (
        <li key={n.id} className={n.isRead ? "is-read" : undefined}>
          <span className="widget-name">{n.message}</span>
          <span className="muted">{formatDateTime(n.at, i18n.language)}</span>
        </li>
      ))}
    </ul>
  );
}
