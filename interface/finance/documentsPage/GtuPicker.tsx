// The 13 GTU codes as a check list, with the codes the lines suggest offered as pills.
import { useTranslation } from "react-i18next";
import { Lightbulb } from "lucide-react";
import { gtuCodes } from "../gtu";

const number = (code: string) => code.slice(4);

export interface GtuPickerProps {
  selected: string[];
  suggested: string[];
  onChange(codes: string[]): void;
}

export function GtuPicker({ selected, suggested, onChange }: GtuPickerProps) {
  const { t } = useTranslation();
  const toggle = (code: string) => onChange(selected.includes(code) ? selected.filter((c) => c !== code) : [...selected, code]);
  const open = suggested.filter((c) => !selected.includes(c));
  return (
    <fieldset className="gtu-picker">
      <legend>{t("jpk.gtuTitle")}</legend>
      <div className="gtu-grid">
        {gtuCodes.map((code) => (
          <label key={code} className="sales-check" title={t(`jpk.gtu_${number(code)}`)}>
            <input type="checkbox" name={code} checked={selected.includes(code)} onChange={() => toggle(code)} />
            <span translate="no">{number(code)}</span> <span className="muted">{t(`jpk.gtu_${number(code)}`)}</span>
          </label>
        ))}
      </div>
      {open.length > 0 && (
        <div className="gtu-suggested">
          <Lightbulb size={14} aria-hidden="true" /> {t("jpk.gtuSuggested")}:
          {open.map((code) => (
            <button key={code} type="button" className="pill pill-inprogress gtu-pill" title={t(`jpk.gtu_${number(code)}`)} onClick={() => onChange([...selected, code])}>
              +{number(code)}
            </button>
          ))}
        </div>
      )}
    </fieldset>
  );
}
