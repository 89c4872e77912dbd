import { useId, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { supportedCurrencies } from "../../finance/currencies";
import { formatNumber } from "../format";
import { useFxRate } from "./useFxRate";

export interface CurrencyPickerProps {
  value: string;
  onChange: (code: string) => void;
  date?: string;
  disabled?: boolean;
  showRate?: boolean;
  label?: string;
  currencies?: readonly string[];
}

export function CurrencyPicker({ value, onChange, date, disabled, showRate = true, label, currencies }: CurrencyPickerProps) {
  const { t, i18n } = useTranslation();
  const selectId = useId();
  const wantsRate = showRate && value !== "PLN";
  const fx = useFxRate(wantsRate ? value : null, date);
  const listed = currencies && currencies.length > 0 ? currencies : supportedCurrencies;
  // A stored code outside the list is still shown as chosen, never silently replaced.
  const codes = value && !listed.includes(value) ? [value, ...listed] : listed;

  let rateText: ReactNode = null;
  if (wantsRate) {
    if (fx.loading) rateText = "…";
    else if (fx.rate) {
      rateText = (
        <>
          {`1 ${value} = ${formatNumber(fx.rate.rate_mid, 4, i18n.language)} PLN`}
          {fx.isStale168h ? (
            <span className="currency-stale" title={t("currencies.stale168h")}> ⚠️</span>
          ) : fx.isStale24h ? (
            <span className="currency-stale" title={t("currencies.stale24h")}> 🟡</span>
          ) : null}
        </>
      );
    } else if (fx.error?.startsWith("no_rate_")) rateText = t("currencies.noRate");
  }

  return (
    <span className="currency-picker">
      {label && <label htmlFor={selectId}>{label}</label>}
      <select
        id={selectId}
        value={value}
        disabled={disabled}
        aria-label={label ? undefined : t("currencies.label")}
        onChange={(event) => onChange(event.target.value)}
      >
        {codes.map((code) => (
          <option key={code} value={code}>
            {code}
          </option>
        ))}
      </select>
      {rateText !== null && <span className="currency-rate" aria-live="polite">{rateText}</span>}
    </span>
  );
}
