import { useEffect, useMemo, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Calculator } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { EmptyState, PageHeader, useFxRate } from "../../shell/components";
import { todayIso } from "../../finance/currencies";
import { listActiveFeePresets, type FeePreset } from "../marketplaceFees";
import { initialInputs, materialCosts, prefillFromSettings, copyInputs, computeResult, printerRate, type AutoFilled, type CalculatorInputs } from "./calculatorModel";
import { forCopies } from "../../production/costModel";
import { getCalculatorFilament, loadCalculatorData, searchCalculatorFilaments, type CalculatorData } from "./calculatorQueries";
import type { CalculatorFilament } from "./calculatorModel";
import { feeOptionsFor, latestFeeResolver } from "./feeResolution";
import { CalculatorParameters } from "./CalculatorParameters";
import { CalculatorResultCard } from "./CalculatorResultCard";
import { CalculatorUsage } from "./CalculatorUsage";
import { DetailedQuoteDialog } from "./DetailedQuoteDialog";
import "../pricingDesk.css";

export const CALCULATOR_KEY = "calculator";

export default function CalculatorPage() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const { canCreate, canAccess } = usePermissions();
  const canWrite = canAccess(CALCULATOR_KEY, "edit");
  const [data, setData] = useState<CalculatorData | null>(null);
  const [presets, setPresets] = useState<FeePreset[]>([]);
  const [inputs, setInputs] = useState<CalculatorInputs>(initialInputs);
  const [autoFilled, setAutoFilled] = useState<Set<AutoFilled>>(new Set());
  const [quoteOpen, setQuoteOpen] = useState(false);
  // Without printers and filaments the form still prices figures typed by hand, once asked for.
  const [byHand, setByHand] = useState(false);
  const resolver = useRef(latestFeeResolver());

  useEffect(() => {
    if (!user) return;
    let live = true;
    loadCalculatorData(user.id).then(
      (loaded) => {
        if (!live) return;
        setData(loaded);
        if (loaded.settings) setInputs((i) => prefillFromSettings(i, loaded.settings ?? {}));
      },
      (error) => console.warn("[Calculator] load error:", error),
    );
    listActiveFeePresets(todayIso()).then((p) => live && setPresets(p), (error) => console.warn("[Calculator] presets:", error));
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- read again for another account only
  }, [user?.id]);

  const settings = data?.settings ?? null;
  // The chosen filament is read when it is chosen (the account may have thousands).
  const [chosenFilament, setChosenFilament] = useState<CalculatorFilament | null>(null);
  useEffect(() => {
    if (!user) return;
    let live = true;
    getCalculatorFilament(user.id, inputs.filament_id).then((f) => live && setChosenFilament(f), (error) => console.warn("[Calculator] filament:", error));
    return () => {
      live = false;
    };
  }, [user, inputs.filament_id]);
  const filament = chosenFilament && chosenFilament.id === inputs.filament_id ? chosenFilament : undefined;
  const printer = data?.printers.find((p) => p.id === inputs.printer_id);

  // a change of filament fills nozzle wear and drying from the settings
  useEffect(() => {
    if (!filament || !settings) return;
    const { values, filled } = materialCosts(filament, settings);
    setInputs((i) => ({ ...i, ...values }));
    setAutoFilled(filled);
  }, [filament, settings]);

  const { mode, marketplaceId, listingId } = { mode: inputs.marketplace_mode, marketplaceId: inputs.marketplace_id, listingId: inputs.marketplace_listing_id };
  useEffect(() => {
    if (!settings || !user) return;
    if (mode === "custom") {
      resolver.current.supersede();
      return;
    }
    const options = feeOptionsFor({ mode, marketplaceId, listingId, userId: user.id, settings, today: todayIso() });
    if (!options) {
      resolver.current.supersede();
      setInputs((i) => ({ ...i, marketplace_fee_pct: 0 }));
      return;
    }
    resolver.current.resolve(options).then(
      (pct) => {
        if (pct === null) return;
        const resolved = pct;
        setInputs((i) => ({ ...i, marketplace_fee_pct: resolved }));
      },
      (error) => console.warn("[Calculator] commission:", error),
    );
  }, [mode, marketplaceId, listingId, settings, user]);

  const fx = useFxRate(inputs.cost_currency !== "PLN" ? inputs.cost_currency : null);
  const factor = inputs.cost_currency !== "PLN" && fx.rate?.rate_mid ? fx.rate.rate_mid : 1;
  const copyInput = useMemo(() => copyInputs(inputs, printer, filament, factor), [inputs, printer, filament, factor]);
  const result = useMemo(
    () => (settings ? computeResult(forCopies(copyInput, inputs.quantity), settings, inputs.custom_margin) : null),
    [copyInput, inputs.quantity, settings, inputs.custom_margin],
  );

  if (!user) return null;
  const header = <PageHeader title={t("calculator.title")} subtitle={t("calculator.subtitle")} />;
  if (data && data.printers.length === 0 && !data.hasFilaments && !byHand) {
    const manual = (
      <button type="button" className="btn btn-primary" onClick={() => setByHand(true)}>{t("calculator.empty.manual")}</button>
    );
    return (
      <div className="calculator-page">
        {header}
        <EmptyState icon={<Calculator size={40} aria-hidden />} title={t("calculator.empty.title")} hint={t("calculator.empty.hint")} action={manual} />
      </div>
    );
  }

  const update = (change: Partial<CalculatorInputs>) => setInputs((i) => ({ ...i, ...change }));
  return (
    <div className="calculator-page" aria-busy={data === null}>
      {header}
      <div className="calculator-cards">
        <CalculatorParameters
          inputs={inputs}
          data={data}
          presets={presets}
          autoFilled={autoFilled}
          canChooseCurrency={canWrite}
          onChange={update}
          onManualCost={(key) => setAutoFilled((s) => new Set([...s].filter((k) => k !== key)))}
          searchFilaments={(text) => searchCalculatorFilaments(user.id, text)}
          chosenFilament={filament ? { id: filament.id, name: filament.name } : null}
        />
        <CalculatorResultCard
          result={result}
          inputs={inputs}
          printerRate={printerRate(printer)}
          hasPrinter={!!printer}
          settings={settings}
          canQuote={canCreate && canWrite}
          onQuote={() => setQuoteOpen(true)}
        />
      </div>
      <CalculatorUsage filament={filament} inputs={inputs} result={result} />
      {result && settings && (
        <DetailedQuoteDialog
          open={quoteOpen}
          userId={user.id}
          initialResult={result.breakdown}
          opening={{
            quantity: inputs.quantity,
            printerName: printer?.name ?? null,
            filamentName: filament?.name ?? null,
            copyInput,
          }}
          settings={settings}
          onClose={() => setQuoteOpen(false)}
          onSaved={() => undefined}
        />
      )}
    </div>
  );
}
