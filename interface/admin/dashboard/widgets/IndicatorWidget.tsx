import { useTranslation } from "react-i18next";
import { formatCount, formatCurrency } from "../../../shell/format";
import type { Indicators } from "../dashboardQueries";

// What a figure counts, where other pages show a figure of the same name counted otherwise
// (the finance page's monthly profit, the stock notices at the reorder point).
const NOTES: Record<string, string> = {
  kpi_profit: "dashboard.kpiProfitNote",
  kpi_low_filament: "dashboard.kpiLowFilamentNote",
};

/** One of the six indicators; profit is green only above 0, low filament red above 0. */
export function IndicatorWidget({ type, data }: { type: string; data: Indicators }) {
  const { t, i18n } = useTranslation();
  const lang = i18n.language;
  const figure: Record<string, [string, string]> = {
    kpi_sales: [formatCurrency(data.sales30d, "PLN", lang), ""],
    kpi_profit: [formatCurrency(data.profit30d, "PLN", lang), data.profit30d > 0 ? "tone-good" : ""],
    kpi_active_prints: [formatCount(data.activePrints, lang), ""],
    kpi_stock: [formatCount(data.itemsInStock, lang), ""],
    kpi_pending_orders: [formatCount(data.openOrders, lang), ""],
    kpi_low_filament: [formatCount(data.lowFilament, lang), data.lowFilament > 0 ? "tone-bad" : ""],
  };
  const [text, tone] = figure[type] ?? ["—", ""];
  const note = NOTES[type];
  return (
    <>
      <p className={`widget-figure ${tone}`} data-testid={`figure-${type}`}>
        {text}
      </p>
      {note && <p className="widget-note">{t(note)}</p>}
    </>
  );
}
