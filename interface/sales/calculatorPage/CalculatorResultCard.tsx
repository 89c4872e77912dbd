import { useTranslation } from "react-i18next";
import { Copy } from "lucide-react";
import { useToast } from "../../shell/notices";
import { formatCurrency, formatNumber } from "../../shell/format";
import type { Row } from "../../shell/data";
import { copyText, type CalculatorInputs, type CalculatorResult } from "./calculatorModel";

export interface CalculatorResultCardProps {
  result: CalculatorResult | null;
  inputs: CalculatorInputs;
  printerRate: number | undefined;
  hasPrinter: boolean;
  settings: Row | null;
  canQuote: boolean;
  onQuote: () => void;
}

export function CalculatorResultCard({ result, inputs, printerRate, hasPrinter, settings, canQuote, onQuote }: CalculatorResultCardProps) {
  const { t, i18n } = useTranslation();
  const toast = useToast();
  const money = (n: number) => formatCurrency(n, "PLN", i18n.language);

  if (!result) {
    return (
      <section className="calc-card" aria-labelledby="calc-result">
        <h2 id="calc-result" className="calc-card-title">{t("calculator.result")}</h2>
        <p className="muted">{t("common.loading")}</p>
      </section>
    );
  }
  const b = result.breakdown;
  const copy = async (amount: number) => {
    try {
      await navigator.clipboard.writeText(copyText(amount));
      toast.success(t("common.copied"));
    } catch (error) {
      toast.error(`${t("common.error")}: ${String(error)}`);
    }
  };
  const row = (label: string, amount: number, testId: string, extra?: React.ReactNode) => (
    <div className="calc-row" data-testid={testId}>
      <span>{label}{extra}</span>
      <span className="calc-amount">{money(amount)}</span>
    </div>
  );
  const priceLine = (label: string, amount: number, testId: string, danger = false) => (
    <div className={`calc-row calc-price ${danger ? "calc-price--min" : ""}`} data-testid={testId}>
      <span>{label}</span>
      <span className="calc-amount">{money(amount)}</span>
      <button type="button" className="btn calc-copy" title={t("common.copy")} aria-label={`${t("common.copy")}: ${label}`} onClick={() => copy(amount)}>
        <Copy size={14} aria-hidden />
      </button>
    </div>
  );
  const rate = printerRate ?? Number(settings?.depreciation_per_hour ?? 0);

  return (
    <section className="calc-card" aria-labelledby="calc-result">
      <h2 id="calc-result" className="calc-card-title">{t("calculator.result")}</h2>
      {row(t("printJobs.filamentCost"), b.filament_cost, "row-filament")}
      {row(t("printJobs.electricityCost"), b.electricity_cost, "row-electricity")}
      {row(t("printJobs.laborCost"), b.labor_cost, "row-labor")}
      {row(t("printJobs.depreciationCost"), b.depreciation_cost, "row-depreciation")}
      {hasPrinter && (
        <p className="calc-note muted" data-testid="depreciation-note">
          {`${t(printerRate !== undefined ? "calculator.depreciation_auto" : "calculator.depreciation_settings")} (${money(rate)}/h)`}
        </p>
      )}
      {row(t("printJobs.setupCost"), b.setup_cost, "row-setup")}
      {row(t("printJobs.postprocessingCost"), b.postprocessing_cost, "row-postprocessing")}
      {row(t("printJobs.qcCost"), b.qc_cost, "row-qc")}
      {row(t("printJobs.packagingCost"), b.packaging_cost, "row-packaging")}
      {row(t("printJobs.extraCost"), b.extra_cost, "row-extra")}
      {row(t("calculator.nozzle_wear_cost"), b.nozzle_wear_cost, "row-nozzle")}
      {row(t("calculator.build_plate_cost"), b.build_plate_cost, "row-plate")}
      {row(t("calculator.drying_cost"), b.drying_cost, "row-drying")}
      <div className="calc-total">
        {row(t("printJobs.totalCost"), b.total_cost, "total-cost")}
        {row(t("printJobs.unitCost"), b.unit_cost, "unit-cost")}
      </div>
      {priceLine(t("printJobs.minPrice"), b.min_unit_price, "min-price", true)}
      {priceLine(t("printJobs.catalogPrice"), b.catalog_unit_price, "catalog-price")}
      {priceLine(t("printJobs.suggestedPrice"), b.suggested_unit_price, "suggested-price")}
      {priceLine(`${t("calculator.customMargin")} (${formatNumber(inputs.custom_margin, 0, i18n.language)}%)`, result.customUnitPrice, "custom-price")}
      {inputs.marketplace_fee_pct > 0 && (
        <>
          {priceLine(`${t("calculator.final_marketplace_price")} (${inputs.marketplace_fee_pct}%)`, b.final_marketplace_unit_price, "marketplace-price")}
          {row(t("calculator.marketplace_fee_amount"), b.marketplace_fee_amount, "marketplace-fee")}
        </>
      )}
      {canQuote && b.unit_cost > 0 && (
        <button type="button" className="btn btn-primary calc-quote" onClick={onQuote}>
          {t("calculator.quote.button")}
        </button>
      )}
      {row(`${t("printJobs.suggestedPrice")} + VAT`, b.unit_gross_price, "gross-price")}
      <div className="calc-row" data-testid="margin">
        <span>{t("printJobs.margin")}</span>
        <span className="calc-amount">{`${formatNumber(b.margin_percent, 2, i18n.language)}%`}</span>
      </div>
      <div className="calc-row" data-testid="markup">
        <span>{t("printJobs.markup")}</span>
        <span className="calc-amount">{`${formatNumber(b.markup_percent, 2, i18n.language)}%`}</span>
      </div>
      {b.break_even_units > 0 && (
        <div className="calc-row" data-testid="break-even">
          <span>{t("printJobs.breakEven")}</span>
          <span className="calc-amount">{`${b.break_even_units} szt./mies.`}</span>
        </div>
      )}
    </section>
  );
}
