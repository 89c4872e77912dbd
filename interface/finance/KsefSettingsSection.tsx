// The e-invoicing section of the settings page: switch the integration on or
// off, set it up through the wizard, choose the environment and the layout.
// Changes need the edit right on "ksef"; the stored token is never shown.
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../shell/auth";
import { useConfirm, useToast } from "../shell/notices";
import { usePermissions } from "../shell/permissions";
import { getKsefConfig, isKsefEnabled, saveKsefConfig, type KsefConfig, type KsefConfigFields, type KsefEnvironment } from "./ksefConfig";
import { encryptKsefToken, ksefTokenPassphrase } from "./ksefToken";
import { KsefSetupWizard, type KsefWizardResult } from "./KsefSetupWizard";
import { KSEF_ENVIRONMENT_LABELS, ksefEnvironmentLabel } from "./ksefEnvironmentLabels";
import "./ksef.css";

const SCHEMAS = ["FA(2)", "FA(3)"];

export default function KsefSettingsSection() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const toast = useToast();
  const { confirm } = useConfirm();
  const { canAccess } = usePermissions();
  const editable = canAccess("ksef", "edit");
  const [enabled, setEnabled] = useState(false);
  const [config, setConfig] = useState<KsefConfig | null>(null);
  const [wizard, setWizard] = useState<{ nip: string } | null>(null);
  const [environment, setEnvironment] = useState<KsefEnvironment>("test");
  const [loading, setLoading] = useState(true);
  const userId = user?.id ?? null;

  const load = useCallback(async () => {
    if (!userId) return;
    const [on, row] = await Promise.all([isKsefEnabled(userId), getKsefConfig(userId)]);
    setEnabled(on);
    setConfig(row);
    if (row) setEnvironment(row.environment);
    setLoading(false);
  }, [userId]);

  useEffect(() => {
    setLoading(true);
    load().catch((error) => console.warn("[KsefSettings] configuration could not be read:", error));
  }, [load]);

  if (!userId || loading) return null;

  const save = async (fields: KsefConfigFields, notice: string) => {
    try {
      await saveKsefConfig(userId, fields);
      await load();
      toast.success(t(notice));
      return true;
    } catch (error) {
      toast.error(`${t("common.error")}: ${error instanceof Error ? error.message : String(error)}`);
      return false;
    }
  };

  const toggle = async () => {
    if (enabled) await save({ enabled: false }, "ksef.settings.disabled");
    else if (config) await save({ enabled: true }, "ksef.settings.enabled");
    else setWizard({ nip: "" });
  };

  const complete = async (result: KsefWizardResult) => {
    try {
      const encrypted = result.token ? await encryptKsefToken(result.token, await ksefTokenPassphrase()) : "";
      const saved = await save(
        {
          enabled: true, nip: result.nip, authentication_method: result.method, encrypted_token: encrypted,
          certificate_path: result.certPath ?? "", environment, schema_version: "FA(3)",
        },
        "ksef.settings.configured",
      );
      if (saved) setWizard(null);
    } catch (error) {
      toast.error(`${t("common.error")}: ${error instanceof Error ? error.message : String(error)}`);
    }
  };

  const changeEnvironment = async (next: KsefEnvironment) => {
    if (next === environment || !enabled || !config) return;
    const yes = await confirm({ message: t("ksef.settings.envChangeWarning"), confirmText: t("ksef.settings.envChangeConfirm"), danger: true });
    if (!yes) return;
    if (await save({ environment: next, encrypted_token: "" }, "ksef.settings.envChanged")) {
      // The token went with the old environment: ask for the new one's at once.
      setWizard({ nip: config.nip });
    }
  };

  const changeSchema = async (version: string) => {
    if (config && version !== config.schema_version) await save({ schema_version: version }, "ksef.settings.schemaChanged");
  };

  return (
    <div className="settings-section-body" data-testid="ksef-settings">
      <h2 className="settings-section-title">{t("ksef.settings.title")}</h2>
      {!enabled && !wizard && (
        <div className="ksef-banner">
          <strong>{t("ksef.settings.availableBannerTitle")}</strong>
          <span>{t("ksef.settings.availableBannerDesc")}</span>
        </div>
      )}
      {!wizard && (
        <label className="ksef-switch">
          <input type="checkbox" role="switch" checked={enabled} disabled={!editable} onChange={toggle} />
          <span>{t("ksef.settings.toggleLabel")}</span>
          <span className={enabled ? "ksef-status-on" : "muted"}>{t(enabled ? "ksef.settings.statusActive" : "ksef.settings.statusInactive")}</span>
        </label>
      )}
      {wizard && (
        <KsefSetupWizard environment={environment} initialNip={wizard.nip} onComplete={complete} onCancel={() => setWizard(null)} />
      )}
      {enabled && config && !wizard && (
        <>
          <div className="settings-field">
            <span>{t("ksef.settings.environment")}</span>
            <div className="settings-choice ksef-choices" role="group" aria-label={t("ksef.settings.environment")}>
              {KSEF_ENVIRONMENT_LABELS.map(([env, key]) => (
                <button key={env} type="button" className="btn" aria-pressed={env === environment} disabled={!editable} onClick={() => changeEnvironment(env)}>
                  {t(key)}
                </button>
              ))}
            </div>
            {environment === "production" && <p className="ksef-warning">{t("ksef.settings.envProductionWarning")}</p>}
          </div>
          <div className="settings-field">
            <span>{t("ksef.settings.schemaVersion")}</span>
            <div className="settings-choice ksef-choices" role="group" aria-label={t("ksef.settings.schemaVersion")}>
              {SCHEMAS.map((version) => (
                <button key={version} type="button" className="btn" aria-pressed={version === config.schema_version} disabled={!editable} onClick={() => changeSchema(version)}>
                  {version}
                </button>
              ))}
            </div>
            <p className="muted">{t("ksef.settings.schemaHint")}</p>
          </div>
          <div className="settings-cards">
            <div className="settings-card">
              <span className="muted">NIP</span>
              <strong data-testid="ksef-card-nip">{config.nip || "—"}</strong>
            </div>
            <div className="settings-card">
              <span className="muted">{t("ksef.settings.authMethod")}</span>
              <strong>{t(config.authentication_method === "certificate" ? "ksef.settings.authCertificate" : "ksef.settings.authToken")}</strong>
            </div>
            <div className="settings-card">
              <span className="muted">{t("ksef.settings.environment")}</span>
              <strong>{t(ksefEnvironmentLabel(environment))}</strong>
            </div>
          </div>
        </>
      )}
    </div>
  );
}
