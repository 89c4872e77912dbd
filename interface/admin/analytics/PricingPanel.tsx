import { useLayoutEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { formatDate, formatNumber, formatPercent } from "../../shell/format";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { pricingPanelState } from "./analyticsRules";
import { readPricingPanel, type PricingLogRow } from "./analyticsQueries";

/** The printers' busy share and the price multiplier it gives, with the newest pricing decisions. */
export function PricingPanel({ userId }: { userId: string }) {
  const { t, i18n } = useTranslation();
  const [state, setState] = useState({ utilization: 0, multiplier: 1 });
  const [log, setLog] = useState<PricingLogRow[]>([]);
  // Sent with the page's other reads as it is committed.
  useLayoutEffect(() => {
    readPricingPanel(userId).then(
      (data) => {
        setState(pricingPanelState(data.busy, data.printers, data.config));
        setLog(data.log);
      },
      (error) => console.error("[Analytics] pricing not read:", error),
    );
  }, [userId]);
  const columns: Column<PricingLogRow & { id: string }>[] = [
    { key: "at", header: t("common.date"), render: (r) => formatDate(r.at, i18n.language) },
    { key: "utilization", header: t("analytics.utilization"), className: "num", render: (r) => (r.utilization === null ? "—" : formatPercent(r.utilization, 0, i18n.language)) },
    { key: "multiplier", header: t("analytics.multiplier"), className: "num", render: (r) => (r.multiplier === null ? "—" : `×${formatNumber(r.multiplier, 2, i18n.language)}`) },
    { key: "reason", header: t("analytics.reason"), render: (r) => r.reason ?? "—" },
  ];
  return (
    <section className="analytics-section" data-testid="analytics-pricing">
      <h2>{t("dynamicPricing.title")}</h2>
      <div className="analytics-grid">
        <div className="kpi-card">
          <span className="kpi-label">{t("analytics.utilization")}</span>
          <span className="kpi-value" data-testid="pricing-utilization">{formatPercent(state.utilization, 0, i18n.language)}</span>
        </div>
        <div className="kpi-card">
          <span className="kpi-label">{t("analytics.multiplier")}</span>
          <span className="kpi-value">×{formatNumber(state.multiplier, 2, i18n.language)}</span>
        </div>
      </div>
      <DataTable columns={columns} rows={log.map((r, i) => ({ ...r, id: String(i) }))} rowKey={(r) => r.id} empty={t("analytics.noData")} />
    </section>
  );
}
