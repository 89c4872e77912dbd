// The costs of the job as the form stands: base cost, one bar per component,
// totals and prices.
import { useTranslation } from "react-i18next";
import { formatCurrency, formatNumber } from "../../shell/format";
import type { JobCostBreakdown } from "../costModel";

const COMPONENTS = [
  ["filament_cost", "printJobs.filamentCost"], ["electricity_cost", "printJobs.electricityCost"], ["labor_cost", "printJobs.laborCost"],
  ["depreciation_cost", "printJobs.depreciationCost"], ["setup_cost", "printJobs.setupCost"], ["extra_cost", "printJobs.extraCost"],
  ["postprocessing_cost", "printJobs.postprocessingCost"], ["qc_cost", "printJobs.qcCost"], ["packaging_cost", "printJobs.packagingCost"],
] as const;

export function CostBreakdownPanel({ breakdown }: { breakdown: JobCostBreakdown }) {
  const { t, i18n } = useTranslation();
  const money = (v: number) => formatCurrency(v, "PLN", i18n.language);
  const pct = (v: number) => `${formatNumber(v, 1, i18n.language)}%`;
  const total = breakdown.total_cost;
  return (
    <div className="prod-card" data-testid="cost-breakdown">
      <div className="prod-result ok">
        <span>{t("printJobs.baseCost")}: <strong data-testid="cost-base">{money(breakdown.filament_cost + breakdown.electricity_cost)}</strong></span>
        <span className="prod-note">{t("printJobs.filamentCost")} {money(breakdown.filament_cost)} + {t("printJobs.electricityCost")} {money(breakdown.electricity_cost)}</span>
      </div>
      <div className="cost-bars">
        {COMPONENTS.filter(([key]) => breakdown[key] !== 0).map(([key, label]) => {
          const share = total > 0 ? (breakdown[key] / total) * 100 : 0;
          return (
            <div key={key} className="cost-bar" data-testid={`cost-${key}`}>
              <span>{t(label)}</span>
              <span className="cost-bar-track"><span className="cost-bar-fill" style={{ display: "block", width: `${Math.max(2, share)}%` }} /></span>
              <span className="prod-num">{money(breakdown[key])}</span>
              <span className="prod-num prod-note">{pct(share)}</span>
            </div>
          );
        })}
      </div>
      <div className="cost-summary">
        <span>{t("printJobs.totalCost")}<strong data-testid="cost-total">{money(breakdown.total_cost)}</strong></span>
        <span>{t("printJobs.unitCost")}<strong data-testid="cost-unit">{money(breakdown.unit_cost)}</strong></span>
        <span>{t("printJobs.margin")}<strong>{pct(breakdown.margin_percent)}</strong></span>
        <span>{t("printJobs.minPrice")}<strong data-testid="cost-min">{money(breakdown.min_unit_price)}</strong></span>
        <span>{t("printJobs.catalogPrice")}<strong data-testid="cost-catalog">{money(breakdown.catalog_unit_price)}</strong></span>
        <span>{t("printJobs.suggestedPrice")}<strong>{money(breakdown.suggested_unit_price)}</strong></span>
        <span>{t("printJobs.suggestedGross")}<strong>{money(breakdown.unit_gross_price)}</strong></span>
        <span>{t("printJobs.markup")}<strong>{pct(breakdown.markup_percent)}</strong></span>
        {breakdown.break_even_units > 0 && <span>{t("printJobs.breakEven")}<strong>{formatNumber(breakdown.break_even_units, 0, i18n.language)} {t("printJobs.perMonth")}</strong></span>}
      </div>
    </div>
  );
}
