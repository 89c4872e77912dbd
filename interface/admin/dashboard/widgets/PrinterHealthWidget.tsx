import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Link } from "react-router";
import { readPrinterHealth, type PrinterHealthRow } from "../dashboardQueries";

/** Read once when shown; any failure leaves the widget empty. */
export function PrinterHealthWidget({ userId }: { userId: string }) {
  const { t } = useTranslation();
  const [rows, setRows] = useState<PrinterHealthRow[] | null>(null);
  useEffect(() => {
    readPrinterHealth(userId).then(setRows, (error) => console.warn("[Dashboard] printer health not read:", error));
  }, [userId]);
  if (!rows) return null;
  const tone = (h: number) => (h > 80 ? "good" : h >= 50 ? "warn" : "bad");
  return (
    <>
      <ul className="widget-list">
        {rows.map((r) => (
          <li key={r.id}>
            <span className={`health-dot dot-${tone(r.health)}`} aria-hidden="true" />
            <span className="widget-name">{r.name}</span>
            <strong className={`tone-${tone(r.health)}`}>{r.health}</strong>
            {r.detections24h > 0 && (
              <span className="muted">
                ({r.detections24h} {t("dashboard.failureRate24h").toLowerCase()})
              </span>
            )}
          </li>
        ))}
      </ul>
      <Link to="/printer-monitor?tab=detections" className="btn-link">{t("dashboard.viewDetectionHistory")}</Link>
    </>
  );
}
