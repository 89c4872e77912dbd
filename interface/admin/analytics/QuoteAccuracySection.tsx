import { useLayoutEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { formatCurrency, formatDate, formatNumber } from "../../shell/format";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { accuracyTone, quoteAccuracy, rowCostAccuracy, type QuoteAccuracyRow } from "./analyticsRules";
import { readQuoteAccuracy } from "./analyticsQueries";
import { Tone } from "./Tone";

/** How close the automatic quotes came to what the jobs really cost and took. */
export function QuoteAccuracySection({ userId }: { userId: string }) {
  const { t, i18n } = useTranslation();
  const [rows, setRows] = useState<QuoteAccuracyRow[] | null>(null);
  // Sent with the page's other reads as it is committed.
  useLayoutEffect(() => {
    readQuoteAccuracy(userId).then(setRows, (error) => {
      console.error("[Analytics] quote accuracy not read:", error);
      setRows([]);
    });
  }, [userId]);
  const money = (v: number | null) => formatCurrency(v, "PLN", i18n.language);
  const figure = (value: number | null) =>
    value === null ? "—" : <Tone tone={accuracyTone(value)}>{formatNumber(value, 1, i18n.language)}%</Tone>;
  const columns: Column<QuoteAccuracyRow & { id: string }>[] = [
    { key: "createdAt", header: t("common.date"), render: (r) => formatDate(r.createdAt, i18n.language) },
    { key: "estimatedCost", header: t("analytics.estimatedCost"), className: "num", render: (r) => money(r.estimatedCost) },
    { key: "actualCost", header: t("analytics.actualCost"), className: "num", render: (r) => money(r.actualCost) },
    { key: "accuracy", header: t("analytics.accuracy"), className: "num", sortable: false, render: (r) => figure(rowCostAccuracy(r)) },
  ];
  const summary = rows ? quoteAccuracy(rows) : null;
  return (
    <section className="analytics-section">
      <h2>{t("analytics.quoteAccuracy")}</h2>
      {rows === null ? null : rows.length === 0 || !summary ? (
        <p className="muted">{t("analytics.noQuoteData")}</p>
      ) : (
        <>
          <div className="analytics-grid">
            <div className="kpi-card">
              <span className="kpi-label">{t("analytics.costAccuracy")}</span>
              <span className="kpi-value">{figure(summary.costAccuracy)}</span>
            </div>
            <div className="kpi-card">
              <span className="kpi-label">{t("analytics.timeAccuracy")}</span>
              <span className="kpi-value">{figure(summary.timeAccuracy)}</span>
            </div>
            <div className="kpi-card">
              <span className="kpi-label">{t("analytics.quoteCount")}</span>
              <span className="kpi-value">{summary.count}</span>
            </div>
          </div>
          <DataTable columns={columns} rows={rows.map((r, i) => ({ ...r, id: String(i) }))} rowKey={(r) => r.id} />
        </>
      )}
    </section>
  );
}
