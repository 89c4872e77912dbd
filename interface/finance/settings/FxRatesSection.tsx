// The exchange-rate section of the settings page: active and base currency,
// refresh interval and per-module rate types for administrators; a refresh
// and the newest stored rates for anyone with view access to "currencies".
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { RefreshCw } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices/ToastProvider";
import { useConfirm } from "../../shell/notices/ConfirmProvider";
import { failureText } from "../../shell/components/useSavingAction";
import { formatDate, formatDateTime, formatNumber } from "../../shell/format";
import { supportedCurrencies } from "../currencies";
import { getLatestRates, refreshRates, type LatestRate } from "../fxRates";
import { clampInterval, isStale, loadFxSettings, overrideModules, saveFxSettings, type FxSettings, type RateType } from "../fxSettings";
import "../../sales/salesPages.css";
import "../financePages.css";

export default function FxRatesSection() {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const { isAdmin, canAccess } = usePermissions();
  const toast = useToast();
  const { confirm } = useConfirm();
  const accountId = user?.id ?? "";
  const [settings, setSettings] = useState<FxSettings | null>(null);
  const [rates, setRates] = useState<LatestRate[]>([]);
  const [dirty, setDirty] = useState(false);
  const [refreshing, setRefreshing] = useState(false);
  const mayRefresh = canAccess("currencies", "view");

  const load = useCallback(async () => {
    if (!accountId) return;
    try {
      const loaded = await loadFxSettings(accountId);
      setSettings(loaded);
      setRates(await getLatestRates(loaded.active));
      setDirty(false);
    } catch (error) {
      toast.error(failureText(error, t));
    }
  }, [accountId]); // eslint-disable-line react-hooks/exhaustive-deps -- toast and t are stable
  useEffect(() => {
    void load();
  }, [load]);
  if (!settings) return null;

  const change = (patch: Partial<FxSettings>) => {
    setSettings({ ...settings, ...patch });
    setDirty(true);
  };
  const toggle = (code: string) => {
    const on = settings.active.includes(code);
    if (on && code === settings.baseCurrency) return toast.error(t("currencies.settings.cannot_disable_base"));
    change({ active: on ? settings.active.filter((c) => c !== code) : [...settings.active, code] });
  };
  const chooseBase = async (code: string) => {
    if (code === settings.baseCurrency) return;
    if (await confirm({ message: t("currencies.settings.base_currency_change_warning"), danger: true, confirmText: t("common.confirm") })) change({ baseCurrency: code });
  };
  const setOverride = (key: string, type: RateType) => {
    const next = { ...settings.overrides };
    if (type === "default") delete next[key];
    else next[key] = type;
    change({ overrides: next });
  };
  const save = async () => {
    try {
      await saveFxSettings(accountId, settings);
      toast.success(t("settings.saved"));
      await load();
    } catch (error) {
      toast.error(failureText(error, t));
    }
  };
  const refresh = async () => {
    if (!mayRefresh || refreshing) return;
    setRefreshing(true);
    try {
      await refreshRates(settings.active);
      setSettings((s) => (s ? { ...s, stale: false, lastRefresh: new Date().toISOString() } : s));
      setRates(await getLatestRates(settings.active));
      toast.success(t("currencies.settings.refresh_success"));
    } catch (error) {
      console.error("NBP refresh failed", error);
      toast.error(t("currencies.settings.refresh_error"));
    } finally {
      setRefreshing(false);
    }
  };
  const lang = i18n.language;
  const refreshButton = (
    <button type="button" className="btn" onClick={() => void refresh()} disabled={refreshing}>
      <RefreshCw size={14} aria-hidden="true" className={refreshing ? "spin" : undefined} /> {refreshing ? t("fx.refreshing") : t("currencies.settings.refresh_now")}
    </button>
  );
  return (
    <div className="settings-section-body fx-section">
      <h2 className="settings-section-title">{t("currencies.settings.tab_title")}</h2>
      {isStale(settings) && (
        <div className="fx-banner" role="status" data-testid="fx-stale">
          <span>{t("currencies.settings.fx_stale_banner")}</span>
          <button type="button" className="btn" onClick={() => void refresh()}>{t("currencies.settings.refresh_now")}</button>
        </div>
      )}
      <p className="muted">{t("fx.vat_rate_explanation")}</p>
      <fieldset className="gtu-picker">
        <legend>{t("currencies.settings.enabled_currencies")}</legend>
        <div className="fx-currencies">
          {supportedCurrencies.filter((c) => c !== "PLN").map((code) => (
            <label key={code} className="sales-check">
              <input type="checkbox" name={`currency-${code}`} checked={settings.active.includes(code)} disabled={!isAdmin || code === settings.baseCurrency} onChange={() => toggle(code)} />
              <span translate="no">{code}{code === settings.baseCurrency ? " ★" : ""}</span>
            </label>
          ))}
        </div>
      </fieldset>
      {isAdmin && (
        <div className="sales-form">
          <label className="sales-field">{t("currencies.settings.base_currency")}
            <select name="baseCurrency" value={settings.baseCurrency} onChange={(e) => void chooseBase(e.target.value)}>
              {settings.active.map((c) => <option key={c} value={c}>{c}</option>)}
            </select>
          </label>
          <label className="sales-field">{t("currencies.settings.refresh_interval")}
            <input name="refreshInterval" type="number" min={1} max={24} value={settings.intervalHours}
              onChange={(e) => change({ intervalHours: clampInterval(Number(e.target.value)) })} />
          </label>
        </div>
      )}
      <div className="sales-toolbar">
        {isAdmin && <button type="button" className="btn btn-primary" disabled={!dirty} onClick={() => void save()}>{t("common.save")}</button>}
        {mayRefresh && refreshButton}
        {settings.lastRefresh && <span className="muted">{t("currencies.settings.last_refresh")}: {formatDateTime(settings.lastRefresh, lang)} · {t("fx.source_nbp")}</span>}
      </div>
      {rates.length === 0 ? <p className="muted">{t("fx.no_rates_cached")}</p> : (
        <table className="plain-table" data-testid="fx-rates">
          <thead><tr>
            <th>{t("currencies.settings.rate_table_currency")}</th><th className="num">{t("currencies.settings.rate_table_rate")}</th>
            <th>{t("currencies.settings.rate_table_date")}</th><th>{t("currencies.settings.rate_table_source")}</th>
          </tr></thead>
          <tbody>
            {rates.map((r) => (
              <tr key={r.currency_code}><td translate="no">{r.currency_code}</td><td className="num">{formatNumber(r.rate_mid, 4, lang)}</td><td>{formatDate(r.rate_date, lang)}</td><td>{t("fx.source_nbp")}</td></tr>
            ))}
          </tbody>
        </table>
      )}
      {isAdmin && (
        <>
          <h3>{t("currencies.settings.module_overrides_title")}</h3>
          <p className="muted">{t("currencies.settings.module_overrides_help")}</p>
          <table className="plain-table">
            <thead><tr><th>{t("currencies.settings.module_col")}</th><th>{t("currencies.settings.rate_type_col")}</th></tr></thead>
            <tbody>
              {overrideModules.map((key) => (
                <tr key={key}>
                  <td>{t(`currencies.modules.${key}`)}</td>
                  <td>
                    <select aria-label={t(`currencies.modules.${key}`)} name={`override-${key}`} value={settings.overrides[key] ?? "default"} onChange={(e) => setOverride(key, e.target.value as RateType)}>
                      {(["default", "daily", "monthly"] as const).map((type) => <option key={type} value={type}>{t(`currencies.settings.rate_type_${type}`)}</option>)}
                    </select>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </>
      )}
    </div>
  );
}
