// The colour editor: solid or a two- or three-colour gradient, each colour by
// picker, text or swatch, and the account's saved palettes.
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Trash2 } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { useToast } from "../../shell/notices/ToastProvider";
import { errorText } from "../../shell/notices/errorText";
import { COLOUR_SWATCHES, colourPreview, isHexColour, normaliseColourText, withMode, type ColourMode, type ColourValue } from "../filamentRules";
import { deletePalette, listPalettes, savePalette, type PaletteRow } from "../filaments";

export interface ColorModePickerProps {
  value: ColourValue;
  onChange(value: ColourValue): void;
}

const MODES: [ColourMode, string][] = [["solid", "filaments.colorSolid"], ["gradient_2", "filaments.colorGradient2"], ["gradient_3", "filaments.colorGradient3"]];
const SLOTS = [["primary", "filaments.colorPrimary"], ["secondary", "filaments.colorSecondary"], ["tertiary", "filaments.colorTertiary"]] as const;

export function ColorModePicker({ value, onChange }: ColorModePickerProps) {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const toast = useToast();
  const [palettes, setPalettes] = useState<PaletteRow[]>([]);
  const [name, setName] = useState("");
  const reload = useCallback(async () => {
    if (user) setPalettes(await listPalettes(user.id).catch(() => []));
  }, [user]);
  useEffect(() => {
    void reload();
  }, [reload]);

  const shown = value.mode === "solid" ? 1 : value.mode === "gradient_2" ? 2 : 3;
  const set = (slot: (typeof SLOTS)[number][0], colour: string) => onChange({ ...value, [slot]: colour });
  const store = async () => {
    if (!user) return;
    const label = name.trim() || `${t(MODES.find(([m]) => m === value.mode)![1])} ${new Date().toLocaleString(i18n.language)}`;
    try {
      await savePalette(user.id, label, value);
      setName("");
      await reload();
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };
  return (
    <div className="colour-picker">
      <div className="colour-modes" role="group" aria-label={t("filaments.colorMode")}>
        {MODES.map(([mode, key]) => (
          <button key={mode} type="button" className="btn" aria-pressed={value.mode === mode} onClick={() => onChange(withMode(value, mode))}>{t(key)}</button>
        ))}
        <span className="colour-preview" style={{ background: colourPreview(value) }} aria-hidden="true" />
      </div>
      {SLOTS.slice(0, shown).map(([slot, key]) => {
        const current = value[slot] ?? "";
        return (
          <fieldset key={slot} className="colour-slot">
            <legend>{t(key)}</legend>
            <input type="color" aria-label={t(key)} value={isHexColour(current) ? current : "#000000"} onChange={(e) => set(slot, e.target.value)} />
            <input type="text" name={`color_${slot}`} aria-label={`${t(key)} (hex)`} maxLength={7} value={current} onChange={(e) => set(slot, normaliseColourText(e.target.value))} />
            <div className="colour-swatches">
              {COLOUR_SWATCHES.map((c) => (
                <button key={c} type="button" className="colour-swatch" style={{ background: c }} aria-label={c} aria-pressed={current === c} onClick={() => set(slot, c)} />
              ))}
            </div>
          </fieldset>
        );
      })}
      <div className="colour-palettes">
        <span className="muted">{t("filaments.savedPalettes")}</span>
        {palettes.length === 0 ? <span>—</span> : palettes.map((p) => (
          <span key={p.id} className="colour-palette">
            <button type="button" className="colour-palette-apply" onClick={() => onChange({ mode: p.mode as ColourMode, primary: p.color_primary, secondary: p.color_secondary, tertiary: p.color_tertiary })}>
              <span className="colour-preview" style={{ background: colourPreview({ mode: p.mode as ColourMode, primary: p.color_primary, secondary: p.color_secondary, tertiary: p.color_tertiary }) }} aria-hidden="true" />
              <span translate="no">{p.name}</span>
            </button>
            <button type="button" className="stock-icon-btn danger" aria-label={t("filaments.deletePalette", { name: p.name })}
              onClick={() => user && void deletePalette(user.id, p.id).then(reload)}><Trash2 size={12} aria-hidden="true" /></button>
          </span>
        ))}
        <input aria-label={t("filaments.paletteName")} placeholder={t("filaments.paletteName")} value={name} onChange={(e) => setName(e.target.value)}
          onKeyDown={(e) => {
            if (e.key === "Enter") {
              e.preventDefault();
              void store();
            }
          }} />
        <button type="button" className="btn" onClick={() => void store()}>{t("filaments.savePalette")}</button>
      </div>
    </div>
  );
}
