import { useTranslation } from "react-i18next";
import { formatCount, formatCurrency } from "../../shell/format";
import { usageTiles, type CalculatorFilament, type CalculatorInputs, type CalculatorResult } from "./calculatorModel";

export interface CalculatorUsageProps {
  filament: CalculatorFilament | undefined;
  inputs: CalculatorInputs;
  result: CalculatorResult | null;
}

export function CalculatorUsage({ filament, inputs, result }: CalculatorUsageProps) {
  const { t, i18n } = useTranslation();
  const tiles = result ? usageTiles(filament, inputs.filament_used_g, inputs.duration_minutes, result.breakdown) : null;
  const money = (n: number) => formatCurrency(n, "PLN", i18n.language);
  const tile = (label: string, value: string, below: string, testId: string, tone?: string) => (
    <div className={`calc-tile ${tone ?? ""}`} data-testid={testId}>
      <span className="calc-tile-label">{label}</span>
      <strong className="calc-tile-value">{value}</strong>
      <span className="calc-tile-below muted">{below}</span>
    </div>
  );
  return (
    <section className="calc-card calc-usage" aria-labelledby="calc-usage">
      <h2 id="calc-usage" className="calc-card-title">{t("calculator.usageTitle")}</h2>
      <p className="muted">{t("calculator.usageDesc")}</p>
      {!tiles || !result ? (
        <p className="muted">{t("calculator.selectFilamentFirst")}</p>
      ) : (
        <div className="calc-tiles">
          {tile(t("calculator.printsFromCurrent"), formatCount(tiles.printsFromCurrent, i18n.language), `${tiles.stock}g ${t("calculator.remaining")}`, "tile-current")}
          {tile(t("calculator.printsFromFull"), formatCount(tiles.printsFromFull, i18n.language), `${tiles.full}g ${t("calculator.fullSpool")}`, "tile-full")}
          {tile(t("calculator.costPerSpool"), money(tiles.costPerSpool), `${tiles.printsFromFull} × ${money(result.breakdown.unit_cost)}`, "tile-cost")}
          {tile(t("calculator.revenuePerSpool"), money(tiles.revenuePerSpool), "", "tile-revenue")}
          {tile(t("calculator.profitPerSpool"), money(tiles.profitPerSpool), "", "tile-profit", tiles.profitPerSpool > 0 ? "calc-tile--gain" : "calc-tile--loss")}
          {tile(t("calculator.daysUntilEmpty"), `~${tiles.daysUntilEmpty} ${t("calculator.days")}`, t("calculator.at8hPerDay"), "tile-days")}
        </div>
      )}
    </section>
  );
}
