import { useTranslation } from "react-i18next";
import { CurrencyPicker, SearchableSelect, type Choice } from "../../shell/components";
import type { FeePreset } from "../marketplaceFees";
import type { AutoFilled, CalculatorInputs, ManualCost } from "./calculatorModel";
import type { CalculatorData } from "./calculatorQueries";

export interface CalculatorParametersProps {
  inputs: CalculatorInputs;
  data: CalculatorData | null;
  presets: FeePreset[];
  autoFilled: Set<AutoFilled>;
  canChooseCurrency: boolean;
  onChange: (change: Partial<CalculatorInputs>) => void;
  onManualCost: (key: ManualCost) => void;
  /** The account's filaments are searched as the user types; the chosen one is named here. */
  searchFilaments: (text: string) => Promise<Choice[]>;
  chosenFilament?: Choice | null;
}

const numberOf = (text: string): number => {
  const n = Number(text);
  return Number.isFinite(n) ? n : 0;
};

export function CalculatorParameters({
  inputs, data, presets, autoFilled, canChooseCurrency, onChange, onManualCost, searchFilaments, chosenFilament,
}: CalculatorParametersProps) {
  const { t } = useTranslation();
  const manual = `— ${t("calculator.manual")} —`;

  const numberField = (key: keyof CalculatorInputs, label: string, extra: { step?: number; min?: number; max?: number } = {}, marker?: AutoFilled) => (
    <label className="calc-field" key={key}>
      <span>
        {label}
        {marker && (
          <span
            className={`calc-marker ${autoFilled.has(marker) ? "calc-marker--auto" : ""}`}
            title={t(autoFilled.has(marker) ? "calculator.auto_from_material" : "calculator.manual_override")}
            aria-label={t(autoFilled.has(marker) ? "calculator.auto_from_material" : "calculator.manual_override")}
          >
            {autoFilled.has(marker) ? "●" : "○"}
          </span>
        )}
      </span>
      <input
        type="number"
        name={key}
        value={String(inputs[key])}
        {...extra}
        onChange={(e) => {
          if (marker) onManualCost(marker);
          onChange({ [key]: numberOf(e.target.value) } as Partial<CalculatorInputs>);
        }}
      />
    </label>
  );

  const modeValue = inputs.marketplace_mode === "preset" ? `preset:${inputs.marketplace_id}` : inputs.marketplace_mode;
  const chooseMode = (value: string) => {
    if (value.startsWith("preset:")) onChange({ marketplace_mode: "preset", marketplace_id: value.slice(7), marketplace_listing_id: "" });
    else onChange({ marketplace_mode: value as CalculatorInputs["marketplace_mode"], marketplace_id: "", marketplace_listing_id: "" });
  };
  const listings = data?.listings ?? [];

  return (
    <section className="calc-card" aria-labelledby="calc-parameters">
      <h2 id="calc-parameters" className="calc-card-title">{t("calculator.parameters")}</h2>
      <div className="calc-grid">
        <label className="calc-field">
          {t("calculator.printer")}
          <select name="printer_id" value={inputs.printer_id} onChange={(e) => onChange({ printer_id: e.target.value })}>
            <option value="">{manual}</option>
            {(data?.printers ?? []).map((p) => (
              <option key={p.id} value={p.id}>{`${p.name} (${p.power_w ?? 0}W)`}</option>
            ))}
          </select>
        </label>
        <SearchableSelect className="calc-field" name="filament_id" label={t("calculator.filament")} value={inputs.filament_id} current={chosenFilament}
          emptyLabel={manual} search={searchFilaments} onChange={(id) => onChange({ filament_id: id })} />
        {numberField("filament_used_g", t("calculator.filamentPerPiece"), { step: 0.1, min: 0 })}
        {numberField("duration_minutes", t("calculator.durationPerPiece"), { min: 0 })}
        {numberField("quantity", t("common.quantity"), { min: 1 })}
        {numberField("custom_margin", `${t("calculator.customMargin")} %`, { step: 1 })}
        <div className="calc-field">
          <CurrencyPicker
            value={inputs.cost_currency}
            onChange={(code) => onChange({ cost_currency: code })}
            label={t("currencies.picker.label")}
            disabled={!canChooseCurrency}
          />
        </div>
        {numberField("setup_cost", t("printJobs.setupCost"), { step: 0.01 })}
        {numberField("postprocessing_cost", t("printJobs.postprocessingCost"), { step: 0.01 })}
        {numberField("packaging_cost", t("printJobs.packagingCost"), { step: 0.01 })}
        {numberField("extra_cost", t("printJobs.extraCost"), { step: 0.01 })}
        {numberField("nozzle_wear_cost", t("calculator.nozzle_wear_cost"), { step: 0.01 }, "nozzle_wear_cost")}
        {numberField("build_plate_cost", t("calculator.build_plate_cost"), { step: 0.01 })}
        {numberField("drying_cost", t("calculator.drying_cost"), { step: 0.01 }, "drying_cost")}
        <label className="calc-field">
          {t("calculator.marketplace_mode")}
          <select name="marketplace_mode" value={modeValue} onChange={(e) => chooseMode(e.target.value)}>
            <option value="none">{t("calculator.marketplace_mode_none")}</option>
            {presets.map((p) => (
              <option key={p.id} value={`preset:${p.marketplace}`}>{`${p.marketplace} (${p.fee_pct}%)`}</option>
            ))}
            <option value="listing">{t("calculator.marketplace_mode_listing")}</option>
            <option value="custom">{t("calculator.marketplace_mode_custom")}</option>
          </select>
        </label>
        {inputs.marketplace_mode === "listing" &&
          (listings.length === 0 ? (
            <p className="muted calc-field">{t("calculator.marketplace_no_listings")}</p>
          ) : (
            <label className="calc-field">
              {t("calculator.marketplace_select_listing")}
              <select name="marketplace_listing_id" value={inputs.marketplace_listing_id} onChange={(e) => onChange({ marketplace_listing_id: e.target.value })}>
                <option value="">—</option>
                {listings.map((l) => (
                  <option key={l.id} value={l.id}>
                    {`${l.platform}: ${l.title}${l.fee_override !== null && l.fee_override !== undefined ? ` (${l.fee_override}%)` : ""}`}
                  </option>
                ))}
              </select>
            </label>
          ))}
        {inputs.marketplace_mode === "custom" && (
          <label className="calc-field">
            {`${t("calculator.marketplace_fee_pct")} %`}
            <input
              type="number"
              name="marketplace_fee_pct"
              step={0.1}
              min={0}
              max={99.99}
              value={String(inputs.marketplace_fee_pct)}
              onChange={(e) => onChange({ marketplace_fee_pct: Math.min(99.99, Math.max(0, numberOf(e.target.value))) })}
            />
          </label>
        )}
      </div>
    </section>
  );
}
