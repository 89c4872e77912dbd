import { useTranslation } from "react-i18next";
import { Link } from "react-router";
import { RowsWithoutRateNote } from "../../../shell/components/WithoutRateNote";
import { formatCount, formatCurrency, formatDate, formatDateTime, formatNumber, formatPercent } from "../../../shell/format";
import type { Business, PricingWidget } from "../dashboardReads";

export function ExecutiveKpisWidget({ data }: { data: Business }) {
  const { t, i18n } = useTranslation();
  const k = data.executive;
  const lang = i18n.language;
  const change = k.comparedToPreviousPct;
  const rows: [string, string][] = [
    ["dashboard.execRevenueMtd", formatCurrency(k.totalRevenue, "PLN", lang)],
    ["dashboard.execProfitPerHour", formatCurrency(k.revenuePerPrinterHour, "PLN", lang)],
    ["dashboard.execUtilization", formatPercent(k.utilizationPct, 1, lang)],
    ["dashboard.execQueue", formatCount(k.queueDepth, lang)],
    ["dashboard.execTopModel", k.topModel ?? "—"],
    ["dashboard.execCashFlow", formatCurrency(k.cashFlow, "PLN", lang)],
  ];
  return (
    <>
      <dl className="widget-figures">
        {rows.map(([key, value]) => (
          <div key={key}>
            <dt>{t(key)}</dt>
            <dd>{value}</dd>
          </div>
        ))}
      </dl>
      {change !== 0 && (
        <p className={change > 0 ? "tone-good" : "tone-bad"}>
          {change > 0 ? "↑" : "↓"} {formatNumber(Math.abs(change), 1, lang)}% {t("dashboard.execVsPrevMonth")}
        </p>
      )}
      {/* The card sums the jobs' revenue; orders are only counted in it. */}
      <RowsWithoutRateNote counts={{ orders: 0, jobs: data.withoutRate.jobs }} />
    </>
  );
}

export function ContinuousPrintingWidget({ data }: { data: Business }) {
  const { t, i18n } = useTranslation();
  const s = data.autoPrint;
  const lang = i18n.language;
  return (
    <>
      <dl className="widget-figures widget-figures-row">
        <div><dt>{t("dashboard.cpActiveSessions")}</dt><dd>{formatCount(s.active_sessions, lang)}</dd></div>
        <div><dt>{t("dashboard.cpPrintsToday")}</dt><dd className="tone-good">{formatCount(s.prints_today, lang)}</dd></div>
        <div><dt>{t("dashboard.cpFailedToday")}</dt><dd className={s.prints_failed_today > 0 ? "tone-bad" : undefined}>{formatCount(s.prints_failed_today, lang)}</dd></div>
        <div>
          <dt>{t("dashboard.cpUtilization")}</dt>
          <dd>{formatNumber(s.avg_utilization_pct, 0, lang)}%</dd>
        </div>
      </dl>
      <span className="dash-bar-track" aria-hidden="true">
        <span className="dash-bar-fill" style={{ width: `${Math.max(0, Math.min(100, s.avg_utilization_pct))}%` }} />
      </span>
      <p className="muted">
        {s.next_scheduled_start ? formatDateTime(s.next_scheduled_start, lang) : t("dashboard.cpNoScheduledStart")}
      </p>
      <Link to="/printer-monitor" className="btn-link">{t("dashboard.cpGoToMonitor")}</Link>
    </>
  );
}

const STATE_TEXT = {
  surge: "dynamicPricing.statusSurge", discount: "dynamicPricing.statusDiscount", disabled: "dynamicPricing.pricingDisabled", normal: "dynamicPricing.statusNormal",
} as const;

export function DynamicPricingWidget({ pricing }: { pricing: PricingWidget | null }) {
  const { t, i18n } = useTranslation();
  if (!pricing) return null;
  const lang = i18n.language;
  const tone = pricing.multiplier < 1 ? "tone-good" : pricing.multiplier <= 1.1 ? "tone-warn" : "tone-bad";
  return (
    <>
      <p className="row">
        <span className={`dash-pill ${pricing.enabled ? "pill-done" : "pill-new"}`}>
          {t(pricing.enabled ? "dynamicPricing.pricingActive" : "dynamicPricing.pricingDisabled")}
        </span>
        <span className={`pricing-state state-${pricing.state}`}>{t(STATE_TEXT[pricing.state])}</span>
        <strong className={tone}>×{formatNumber(pricing.multiplier, 2, lang)}</strong>
      </p>
      <span className="dash-bar-track" aria-hidden="true">
        <span className="dash-bar-fill" style={{ width: `${Math.max(0, Math.min(100, pricing.utilization))}%` }} />
      </span>
      <p className="muted">{formatPercent(pricing.utilization, 0, lang)}</p>
      {pricing.surges !== null && (
        <p className="row">
          <span>↑ {pricing.surges} {t("dynamicPricing.surgeCount")}</span>
          <span>↓ {pricing.discounts} {t("dynamicPricing.discountCount")}</span>
        </p>
      )}
      {pricing.recent.length === 0 ? (
        <p className="muted">{t("dynamicPricing.noLogs")}</p>
      ) : (
        <ul className="widget-list">
          {pricing.recent.map((e) => (
            <li key={e.id}>
              <span className="muted">{formatDate(e.timestamp, lang)}</span>
              <span className={e.multiplier > 1 ? "tone-bad" : e.multiplier < 1 ? "tone-good" : undefined}>×{formatNumber(e.multiplier, 2, lang)}</span>
              <span className="widget-name">{e.reason || "—"}</span>
            </li>
          ))}
        </ul>
      )}
    </>
  );
}
