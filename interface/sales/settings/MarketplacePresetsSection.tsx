import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { usePermissions } from "../../shell/permissions";
import { formatDate, formatNumber } from "../../shell/format";
import { listActiveFeePresets, type FeePreset } from "../marketplaceFees";
import { todayIso } from "../../finance/currencies";
import "./pricingSections.css";

const capitalised = (key: string) => key.charAt(0).toUpperCase() + key.slice(1);

export default function MarketplacePresetsSection() {
  const { t, i18n } = useTranslation();
  // The built-in presets' notes come in the interface language; a note typed by the user as written.
  const presetNote = (p: { id: string; notes: string | null }) =>
    i18n.exists(`settings.mfp_notes.${p.id}`) ? t(`settings.mfp_notes.${p.id}`) : p.notes ? <span translate="no">{p.notes}</span> : "—";
  const { canAccess, permissionsReady } = usePermissions();
  const allowed = canAccess("marketplace_fee_presets", "view");
  const [presets, setPresets] = useState<FeePreset[] | null>(null);

  useEffect(() => {
    if (!allowed || presets) return;
    listActiveFeePresets(todayIso()).then(setPresets, (error) => {
      console.warn("[Settings] fee presets could not be read:", error);
      setPresets([]);
    });
  }, [allowed, presets]);

  if (!permissionsReady || !allowed) return null;
  return (
    <div className="settings-section-body" data-testid="marketplace-presets" aria-busy={presets === null}>
      <h2 className="settings-section-title">{t("settings.marketplace_fee_presets")}</h2>
      <p className="muted">{t("settings.marketplace_fee_presets_subtitle")}</p>
      <table className="settings-table">
        <thead>
          <tr>
            <th>{t("settings.mfp_col_platform")}</th>
            <th className="num">{t("settings.mfp_col_fee_pct")}</th>
            <th>{t("settings.mfp_col_currency")}</th>
            <th>{t("settings.mfp_col_applies_from")}</th>
            <th>{t("settings.mfp_col_notes")}</th>
          </tr>
        </thead>
        <tbody>
          {presets && presets.length === 0 && (
            <tr>
              <td colSpan={5} className="muted">{t("common.empty")}</td>
            </tr>
          )}
          {(presets ?? []).map((p) => (
            <tr key={p.id}>
              <td>{capitalised(p.marketplace)}</td>
              <td className="num">{`${formatNumber(p.fee_pct, 2, i18n.language)}%`}</td>
              <td>{p.currency}</td>
              <td>{formatDate(p.applies_from, i18n.language)}</td>
              <td>{presetNote(p)}</td>
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}
