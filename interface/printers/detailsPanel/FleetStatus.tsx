// The live state of the account's printers, read from the status service every 5 s.
import { useTranslation } from "react-i18next";
import type { PrinterRow } from "../register/printersQueries";
import { useLiveStatuses } from "../status/useLiveStatuses";

export function FleetStatus({ printers, printerId }: { printers: PrinterRow[]; printerId: string }) {
  const { t } = useTranslation();
  const statuses = useLiveStatuses();
  return (
    <section>
      <h3 className="fleet-section-title">{t("cloudPrinters.sections.fleetStatus")}</h3>
      <div className="fleet-grid">
        {printers.map((p) => {
          const status = statuses.get(p.id);
          const edge = p.id === printerId ? "var(--accent)" : status?.cardColor === "green" ? "var(--success)" : "var(--warn)";
          return (
            <div key={p.id} className="fleet-card-body fleet-status-card" style={{ borderLeft: `4px solid ${edge}` }} data-testid={`fleet-status-${p.id}`}>
              <span className="fleet-card-name" translate="no">{p.name}</span>
              <span className="fleet-pill">{t(`cloudPrinters.fleet.${status?.state ?? "unknown"}`)}</span>
              {status?.jobName && <span className="fleet-card-meta" translate="no">{status.jobName}</span>}
              {status?.progressPct !== null && status?.progressPct !== undefined && <span>{`${Math.round(status.progressPct)}%`}</span>}
            </div>
          );
        })}
      </div>
    </section>
  );
}
