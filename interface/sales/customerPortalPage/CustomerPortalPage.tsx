import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../shell/auth";
import { useToast } from "../../shell/notices";
import { usePermissions } from "../../shell/permissions";
import { PageHeader, Skeleton } from "../../shell/components";
import {
  MAX_LOGO_BYTES, PORTAL_CONFIG_BOUNDS, defaultPortalBranding, defaultPortalQuoteConfig, isPortInUse, isUsablePort, loadPortalBranding,
  loadPortalQuoteConfig, portalConfigError, portalServerState, pushBrandingIfRunning, savePortalBranding, savePortalQuoteConfig, startPortal,
  stopPortal, type PortalBrandingSettings, type PortalQuoteConfig,
} from "../portal/portalSettings";
import { PORTAL_KEY } from "../portal/instantQuote";
import { InstantQuotePanel } from "./InstantQuotePanel";
import { failureNotice } from "../../shell/notices/errorText";
import "../pricingDesk.css";
import "../settings/pricingSections.css";

const readDataUrl = (file: File) =>
  new Promise<string>((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(String(reader.result));
    reader.onerror = () => reject(reader.error);
    reader.readAsDataURL(file);
  });

export default function CustomerPortalPage() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const toast = useToast();
  const { canAccess } = usePermissions();
  const canWrite = canAccess(PORTAL_KEY, "edit");
  const [loading, setLoading] = useState(true);
  const [enabled, setEnabled] = useState(true);
  const [port, setPort] = useState(() => String(portalServerState().port));
  const [running, setRunning] = useState(() => portalServerState().running);
  // kept as a text key (or a message of the core) so that it follows a change of language
  const [alert, setAlert] = useState<{ key: string; values?: Record<string, unknown> } | null>(null);
  const [branding, setBranding] = useState<PortalBrandingSettings>(defaultPortalBranding);
  const [config, setConfig] = useState<PortalQuoteConfig>(defaultPortalQuoteConfig);
  const [saving, setSaving] = useState<"branding" | "config" | null>(null);

  useEffect(() => {
    if (!user) return;
    let live = true;
    setLoading(true);
    Promise.all([loadPortalBranding(user.id), loadPortalQuoteConfig(user.id)])
      .then(([b, c]) => {
        if (!live) return;
        if (b) setBranding(b);
        if (c) setConfig(c);
      }, (error) => console.warn("[CustomerPortal] load:", error))
      .finally(() => live && setLoading(false));
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps -- read again for another account only
  }, [user?.id]);

  if (!user) return null;
  const message = (error: unknown) => (error instanceof Error ? error.message : String(error));

  const start = async () => {
    setAlert(null);
    const n = Number(port);
    if (!isUsablePort(n)) return setAlert({ key: "customerPortal.errors.portRange" });
    try {
      await startPortal(user.id, n);
      setRunning(true);
      toast.success(t("customerPortal.started"));
    } catch (error) {
      const text = message(error);
      setRunning(portalServerState().running);
      setAlert(isPortInUse(text) ? { key: "customerPortal.portInUse", values: { port: n } } : { key: text });
    }
  };
  const stop = async () => {
    setAlert(null);
    try {
      await stopPortal(user.id);
      setRunning(false);
      toast.success(t("customerPortal.stopped"));
    } catch (error) {
      setAlert({ key: message(error) });
    }
  };
  const chooseLogo = async (file: File | undefined) => {
    if (!file) return;
    if (file.size > MAX_LOGO_BYTES) return toast.error(t("customerPortal.logoTooLarge"));
    const url = await readDataUrl(file);
    setBranding((b) => ({ ...b, logoPath: url }));
  };
  const saveBranding = async () => {
    setSaving("branding");
    try {
      await savePortalBranding(user.id, branding);
      await pushBrandingIfRunning(branding);
      toast.success(t("common.success"));
    } catch (error) {
      toast.error(failureNotice(error, t));
    } finally {
      setSaving(null);
    }
  };
  const saveConfig = async () => {
    if (portalConfigError(config)) return toast.error(t("customerPortal.errors.configRange"));
    setSaving("config");
    try {
      await savePortalQuoteConfig(user.id, config);
      toast.success(t("common.saved"));
    } catch (error) {
      toast.error(failureNotice(error, t));
    } finally {
      setSaving(null);
    }
  };
  const setNumber = (key: keyof typeof PORTAL_CONFIG_BOUNDS, text: string) => setConfig((c) => ({ ...c, [key]: Number(text) }));

  return (
    <div className="calculator-page">
      <PageHeader title={t("customerPortal.title")} subtitle={t("customerPortal.subtitle")} />
      {loading ? (
        <Skeleton variant="line" count={8} />
      ) : (
        <>
          <section className="calc-card" aria-labelledby="portal-server" data-testid="portal-server">
            <h2 id="portal-server" className="calc-card-title">{t("customerPortal.settings")}</h2>
            <div className="settings-form">
              <label className="settings-checks">
                <input type="checkbox" name="portal_enabled" checked={enabled} disabled={!canWrite} onChange={(e) => setEnabled(e.target.checked)} />
                {t("customerPortal.enabled")}
              </label>
              <label className="settings-field">
                {t("customerPortal.port")}
                <input type="number" name="portal_port" min={1024} max={65535} value={port} disabled={running || !canWrite} onChange={(e) => setPort(e.target.value)} />
              </label>
            </div>
            <div className="settings-actions">
              <span className={`tier-badge ${running ? "tier-badge--standard" : "tier-badge--low"}`} data-testid="portal-status">
                {t(running ? "customerPortal.statusRunning" : "customerPortal.statusStopped")}
              </span>
              {running ? (
                <button type="button" className="btn btn-danger" onClick={stop} disabled={!canWrite}>{t("customerPortal.stop")}</button>
              ) : (
                <button type="button" className="btn btn-primary" onClick={start} disabled={!canWrite || !enabled}>{t("customerPortal.start")}</button>
              )}
            </div>
            {alert && <p className="portal-alert" role="alert">{t(alert.key, alert.values)}</p>}
          </section>
          <section className="calc-card" aria-labelledby="portal-branding">
            <h2 id="portal-branding" className="calc-card-title">{t("customerPortal.branding")}</h2>
            <div className="settings-form">
              <label className="settings-field">{t("customerPortal.companyName")}
                <input name="portal_company" placeholder="Quorvane 3D" value={branding.companyName} disabled={!canWrite} onChange={(e) => { const value = e.target.value; setBranding((b) => ({ ...b, companyName: value })); }} />
              </label>
              <label className="settings-field">{t("customerPortal.contactEmail")}
                <input type="email" name="portal_email" placeholder="kontakt@example.com" value={branding.contactEmail} disabled={!canWrite} onChange={(e) => { const value = e.target.value; setBranding((b) => ({ ...b, contactEmail: value })); }} />
              </label>
              <label className="settings-field">{t("customerPortal.contactPhone")}
                <input name="portal_phone" placeholder="+48 123 456 789" value={branding.contactPhone ?? ""} disabled={!canWrite} onChange={(e) => { const value = e.target.value; setBranding((b) => ({ ...b, contactPhone: value || null })); }} />
              </label>
              <label className="settings-field">{t("customerPortal.primaryColor")}
                <span className="settings-actions">
                  <input type="color" aria-label={t("customerPortal.primaryColor")} value={/^#[0-9a-f]{6}$/i.test(branding.primaryColor) ? branding.primaryColor : "#000000"} disabled={!canWrite} onChange={(e) => { const value = e.target.value; setBranding((b) => ({ ...b, primaryColor: value })); }} />
                  <input name="portal_color" value={branding.primaryColor} disabled={!canWrite} onChange={(e) => { const value = e.target.value; setBranding((b) => ({ ...b, primaryColor: value })); }} />
                </span>
              </label>
              <label className="settings-field">{`${t("customerPortal.logo")} — ${t("customerPortal.uploadLogo")}`}
                <input type="file" accept="image/*" name="portal_logo" disabled={!canWrite} onChange={(e) => void chooseLogo(e.target.files?.[0])} />
                <span className="muted">{t("customerPortal.logoHint")}</span>
              </label>
              {branding.logoPath && <img src={branding.logoPath} alt={t("customerPortal.logo")} className="portal-logo" data-testid="portal-logo" />}
            </div>
            <button type="button" className="btn btn-primary" onClick={saveBranding} disabled={!canWrite || saving === "branding"}>{t("common.save")}</button>
          </section>
          <section className="calc-card" aria-labelledby="portal-config">
            <h2 id="portal-config" className="calc-card-title">{t("customerPortal.instantQuoteConfig")}</h2>
            <div className="settings-form">
              <label className="settings-checks">
                <input type="checkbox" name="portal_auto_quote" checked={config.enabled} disabled={!canWrite} onChange={(e) => { const checked = e.target.checked; setConfig((c) => ({ ...c, enabled: checked })); }} />
                {t("customerPortal.enableAutoQuote")}
              </label>
              {([["markupPct", "customerPortal.portalMarkup"], ["maxFileSizeMb", "customerPortal.maxFileSizeConfig"], ["rateLimitPerHour", "customerPortal.quoteRateLimit"]] as const).map(([key, label]) => (
                <label key={key} className="settings-field">{t(label)}
                  <input type="number" name={`portal_${key}`} step={1} min={PORTAL_CONFIG_BOUNDS[key].min} max={PORTAL_CONFIG_BOUNDS[key].max} value={String(config[key])} disabled={!canWrite} onChange={(e) => setNumber(key, e.target.value)} />
                </label>
              ))}
            </div>
            <button type="button" className="btn btn-primary" onClick={saveConfig} disabled={!canWrite || saving === "config"}>{t("common.save")}</button>
          </section>
          <InstantQuotePanel key={user.id} userId={user.id} quoteConfig={config} canWrite={canWrite} />
        </>
      )}
    </div>
  );
}
