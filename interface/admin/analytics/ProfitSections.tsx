// The first tab's profit figures: profit per print hour, sales channels and
// repeat customers.
import { useTranslation } from "react-i18next";
import { formatCount, formatCurrency, formatNumber, formatPercent } from "../../shell/format";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import type { ChannelProfitability, PrinterProfitability, RepeatCustomerRate } from "../../planning/analytics";
import { PPH_MONTHS, channelMarginTone } from "./analyticsRules";
import { Tone } from "./Tone";

const PPH_LABEL: Record<number, string> = { 1: "analytics.pphMonth", 3: "analytics.pphMonths", 12: "analytics.pphYear" };
const CHANNEL_COLOURS = ["var(--accent)", "var(--success)", "var(--purple)", "var(--warn)", "var(--danger)", "var(--info)"];

export function ProfitPerHourSection({ rows, months, onMonths }: { rows: PrinterProfitability[]; months: number; onMonths: (m: number) => void }) {
  const { t, i18n } = useTranslation();
  const money = (v: number) => formatCurrency(v, "PLN", i18n.language);
  const top = Math.max(1, ...rows.map((r) => r.profitPerHour));
  const columns: Column<PrinterProfitability>[] = [
    { key: "printerName", header: t("analytics.printer") },
    { key: "revenue", header: t("analytics.revenue"), className: "num", render: (r) => money(r.revenue) },
    { key: "hours", header: t("analytics.hours"), className: "num", render: (r) => `${formatNumber(r.hours, 1, i18n.language)} h` },
    {
      key: "profitPerHour", header: t("analytics.profitPerHour"), className: "num",
      render: (r) => <Tone tone={r.profitPerHour > 0 ? "good" : "bad"}>{money(r.profitPerHour)}/h</Tone>,
    },
    { key: "jobCount", header: t("analytics.jobs"), className: "num", render: (r) => formatCount(r.jobCount, i18n.language) },
  ];
  return (
    <section className="analytics-section">
      <div className="row">
        <h2>{t("analytics.pphTitle")}</h2>
        <select aria-label={t("analytics.pphTitle")} value={months} onChange={(e) => onMonths(Number(e.target.value))}>
          {PPH_MONTHS.map((m) => (
            <option key={m} value={m}>
              {t(PPH_LABEL[m])}
            </option>
          ))}
        </select>
      </div>
      <p className="muted analytics-note">{t("analytics.pphRevenueNote")}</p>
      <ul className="analytics-bars">
        {rows.map((r) => (
          <li key={r.printerId}>
            <span>{r.printerName}</span>
            <span className="analytics-bar-track">
              <span
                className={r.profitPerHour > 0 ? "analytics-bar-fill" : "analytics-bar-fill negative"}
                style={{ display: "block", width: `${Math.max(0, (r.profitPerHour / top) * 100)}%` }}
              />
            </span>
            <span className="num">{money(r.profitPerHour)}</span>
          </li>
        ))}
      </ul>
      <DataTable columns={columns} rows={rows} rowKey={(r) => r.printerId} empty={t("analytics.noData")} />
    </section>
  );
}

export function ChannelsSection({ channels }: { channels: ChannelProfitability[] }) {
  const { t, i18n } = useTranslation();
  const money = (v: number) => formatCurrency(v, "PLN", i18n.language);
  const total = channels.reduce((s, c) => s + c.revenue, 0);
  const columns: Column<ChannelProfitability>[] = [
    { key: "channel", header: t("analytics.channel") },
    { key: "revenue", header: t("analytics.revenue"), className: "num", render: (r) => money(r.revenue) },
    { key: "cost", header: t("analytics.cost"), className: "num", render: (r) => money(r.cost) },
    { key: "marginPct", header: t("analytics.margin"), className: "num", render: (r) => <Tone tone={channelMarginTone(r.marginPct)}>{formatPercent(r.marginPct, 1, i18n.language)}</Tone> },
    { key: "orderCount", header: t("analytics.orders"), className: "num", render: (r) => formatCount(r.orderCount, i18n.language) },
  ];
  return (
    <section className="analytics-section">
      <h2>{t("analytics.channelTitle")}</h2>
      <ul className="analytics-legend">
        {channels.map((c, i) => (
          <li key={c.channel}>
            <span className="legend-swatch" style={{ background: CHANNEL_COLOURS[i % CHANNEL_COLOURS.length] }} aria-hidden="true" />
            {c.channel} {formatPercent(total > 0 ? (c.revenue / total) * 100 : 0, 1, i18n.language)}
          </li>
        ))}
      </ul>
      <DataTable columns={columns} rows={channels} rowKey={(r) => r.channel} empty={t("analytics.noData")} />
    </section>
  );
}

export function RepeatSection({ repeat }: { repeat: RepeatCustomerRate }) {
  const { t, i18n } = useTranslation();
  return (
    <section className="analytics-section">
      <h2>{t("analytics.repeatTitle")}</h2>
      <div className="analytics-grid">
        <div className="kpi-card">
          <span className="kpi-label">{t("analytics.repeatRate")}</span>
          <span className="kpi-value">
            <Tone tone={repeat.rate > 30 ? "good" : "flat"}>{formatPercent(repeat.rate, 1, i18n.language)}</Tone>
          </span>
        </div>
        <div className="kpi-card">
          <span className="kpi-label">{t("analytics.totalCustomers")}</span>
          <span className="kpi-value">{formatCount(repeat.totalCustomers, i18n.language)}</span>
        </div>
        <div className="kpi-card">
          <span className="kpi-label">{t("analytics.repeatCustomers")}</span>
          <span className="kpi-value">{formatCount(repeat.repeatCustomers, i18n.language)}</span>
        </div>
      </div>
    </section>
  );
}
