// Settings of the failure-detection server. Saving restarts the poller with
// the new settings. The stored key is never put back into the page: an empty
// key field keeps it.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useToast } from "../../shell/notices";
import { usePermissions } from "../../shell/permissions";
import { restartPolling } from "./failureDetectionPoller";
import { getObicoConfig, saveObicoConfig, testConnection, type ObicoConfig } from "./obicoClient";
import { configOfRows, intervalSeconds, MAX_INTERVAL_S, MIN_INTERVAL_S, readObicoRows } from "./obicoSettings";
import "./obico.css";
import { failureText } from "../fleetErrors";

type Connection = "idle" | "testing" | "connected" | "disconnected";

const DOT: Record<Connection, string> = { idle: "var(--text-muted)", testing: "var(--text-muted)", connected: "var(--success)", disconnected: "var(--danger)" };

export default function ObicoSettingsSection() {
  const { t } = useTranslation();
  const toast = useToast();
  const { canAccess } = usePermissions();
  const [url, setUrl] = useState("");
  const [typedKey, setTypedKey] = useState("");
  const [storedKey, setStoredKey] = useState("");
  const [intervalText, setIntervalText] = useState("15");
  const [threshold, setThreshold] = useState(0.9);
  const [enabled, setEnabled] = useState(false);
  const [connection, setConnection] = useState<Connection>("idle");
  const [saving, setSaving] = useState(false);
  const visible = canAccess("failure_detection", "view");
  const editable = canAccess("failure_detection", "edit");

  const fill = (config: ObicoConfig) => {
    setUrl(config.server_url);
    setStoredKey(config.api_key);
    setIntervalText(String(config.polling_interval_s));
    setThreshold(config.auto_pause_threshold);
    setEnabled(config.enabled);
  };

  useEffect(() => {
    if (!visible) return;
    let live = true;
    const test = async (config: ObicoConfig) => {
      setConnection("testing");
      const ok = await testConnection(config).catch(() => false);
      if (live) setConnection(ok ? "connected" : "disconnected");
    };
    getObicoConfig().then(
      (config) => {
        if (!live || !config) return;
        fill(config);
        void test(config);
      },
      () =>
        readObicoRows().then(
          (rows) => live && rows.size > 0 && fill(configOfRows(rows)),
          (error) => console.warn("[ObicoSettings] settings could not be read:", error),
        ),
    );
    return () => {
      live = false;
    };
  }, [visible]);

  if (!visible) return null;

  const current = (): ObicoConfig => ({
    server_url: url.trim(),
    api_key: typedKey.trim() || storedKey,
    polling_interval_s: intervalSeconds(intervalText),
    auto_pause_threshold: threshold,
    enabled,
  });

  const save = async () => {
    setSaving(true);
    try {
      const config = current();
      await saveObicoConfig(config);
      setStoredKey(config.api_key);
      setTypedKey("");
      toast.success(t("settings.saved"));
      await restartPolling().catch((error) => console.warn("[ObicoSettings] poller did not restart:", error));
    } catch (error) {
      toast.error(failureText(error, t));
    } finally {
      setSaving(false);
    }
  };

  const testNow = async () => {
    const config = current();
    if (!config.server_url || !config.api_key) {
      toast.notify(t("settings.obico.fillFields"), "info");
      return;
    }
    setConnection("testing");
    const ok = await testConnection(config).catch(() => false);
    setConnection(ok ? "connected" : "disconnected");
    if (ok) toast.success(t("settings.obico.connected"));
    else toast.error(t("settings.obico.disconnected"));
  };

  const stateText = connection === "connected" ? t("settings.obico.connected") : connection === "disconnected" ? t("settings.obico.disconnected") : "";

  return (
    <div className="settings-section-body" data-testid="obico-settings">
      <h2 className="settings-section-title">
        {t("settings.obico.title")}{" "}
        <span className="obico-dot" style={{ background: DOT[connection] }} title={stateText || t("common.loading")} aria-hidden="true" />
      </h2>
      <p className="muted">{t("settings.obico.description")}</p>
      <div className="settings-form">
        <label className="settings-field">
          {t("settings.obico.serverUrl")}
          <input name="obico_server_url" value={url} placeholder="http://192.168.1.50:3334" disabled={!editable} onChange={(e) => setUrl(e.target.value)} />
        </label>
        <label className="settings-field">
          {t("settings.obico.apiKey")}
          <input
            name="obico_api_key"
            type="password"
            autoComplete="off"
            value={typedKey}
            placeholder="••••••••"
            disabled={!editable}
            onChange={(e) => setTypedKey(e.target.value)}
          />
        </label>
        <label className="settings-field">
          {t("settings.obico.pollingInterval")}
          <input
            name="obico_polling_interval"
            type="number"
            min={MIN_INTERVAL_S}
            max={MAX_INTERVAL_S}
            step={1}
            value={intervalText}
            disabled={!editable}
            onChange={(e) => setIntervalText(e.target.value)}
            onBlur={() => setIntervalText(String(intervalSeconds(intervalText)))}
          />
          <small className="muted">{t("settings.obico.pollingIntervalHint")}</small>
        </label>
        <label className="settings-field">
          {`${t("settings.obico.autoPauseThreshold")}: ${Math.round(threshold * 100)}%`}
          <input
            name="obico_auto_pause_threshold"
            type="range"
            min={0}
            max={1}
            step={0.05}
            value={threshold}
            disabled={!editable}
            onChange={(e) => setThreshold(Number(e.target.value))}
          />
          <small className="muted">{t("settings.obico.autoPauseHint")}</small>
        </label>
        <label className="obico-check">
          <input name="obico_enabled" type="checkbox" checked={enabled} disabled={!editable} onChange={(e) => setEnabled(e.target.checked)} />
          {t("settings.obico.enabled")}
        </label>
      </div>
      <div className="row">
        {editable && (
          <button type="button" className="btn btn-primary" disabled={saving} onClick={() => void save()}>
            {t("common.save")}
          </button>
        )}
        <button type="button" className="btn" disabled={connection === "testing"} onClick={() => void testNow()}>
          {connection === "testing" ? t("common.loading") : t("settings.obico.testConnection")}
        </button>
      </div>
      {stateText && (
        <p className={connection === "connected" ? "obico-state obico-state--ok" : "obico-state obico-state--bad"} role="status">
          {`● ${stateText}`}
        </p>
      )}
    </div>
  );
}
