import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Download, RefreshCw, RotateCcw } from "lucide-react";
import { useToast } from "../shell/notices";
import { formatDateTime } from "../shell/format";
import { useUpdater } from "./useUpdater";
import "./updates.css";

const STATUS_LOOK: Record<string, { key: string; colour: string }> = {
  idle: { key: "settings.statusIdle", colour: "var(--text-muted)" },
  checking: { key: "settings.statusChecking", colour: "var(--warn)" },
  downloading: { key: "settings.statusDownloading", colour: "var(--warn)" },
  ready: { key: "settings.statusReady", colour: "var(--success)" },
  failed: { key: "settings.statusFailed", colour: "var(--danger)" },
};

export function AutoUpdateSection() {
  const { t, i18n } = useTranslation();
  const toast = useToast();
  const updater = useUpdater({ autoStart: false });
  const [busy, setBusy] = useState<"checking" | "downloading" | null>(null);
  const { state, info } = updater;

  const shownVersion = info?.version || state?.availableVersion || "";
  const checking = busy === "checking" || updater.checking;
  const downloading = busy === "downloading" || updater.downloading;
  const ready = updater.ready;
  const offer = updater.hasUpdate && !ready && shownVersion !== "";
  const lastCheck = updater.lastCheck ?? state?.lastCheckAt ?? null;
  const look = state ? STATUS_LOOK[state.status] : undefined;

  const check = async () => {
    setBusy("checking");
    try {
      const found = await updater.check();
      if (!found) toast.success(t("settings.upToDate"));
    } catch {
      toast.error(t("settings.updateFailed"));
    } finally {
      setBusy(null);
    }
  };

  const download = async () => {
    setBusy("downloading");
    try {
      if (!(await updater.download())) toast.error(t("settings.downloadFailed"));
    } finally {
      setBusy(null);
    }
  };

  return (
    <div className="settings-section-body" data-testid="auto-update">
      <div className="section-head">
        <h2 className="section-title">{t("settings.updates")}</h2>
      </div>
      <p className="muted">{t("settings.updatesDesc")}</p>
      <div className="update-cards">
        <div className="kpi-card">
          <div className="muted">{t("settings.currentVersion")}</div>
          <strong data-testid="update-current">{state?.currentVersion ?? "—"}</strong>
        </div>
        <div className="kpi-card">
          <div className="muted">{t("settings.lastCheck")}</div>
          <span data-testid="update-last-check">{lastCheck ? formatDateTime(lastCheck, i18n.language) : t("settings.neverChecked")}</span>
        </div>
        {state && (
          <div className="kpi-card">
            <div className="muted">Status</div>
            <span data-testid="update-status" style={{ color: look?.colour ?? "var(--text-muted)" }}>
              {look ? t(look.key) : ""}
            </span>
          </div>
        )}
      </div>
      {offer && (
        <div className="update-panel update-panel--available">
          <strong>{t("settings.updateAvailable", { version: shownVersion })}</strong>
          {info?.changelog ? (
            <details>
              <summary>{t("settings.changelog")}</summary>
              <pre className="update-changelog">{info.changelog}</pre>
            </details>
          ) : null}
        </div>
      )}
      {ready && <div className="update-panel update-panel--ready">{t("settings.updateReady")}</div>}
      <div className="row">
        <button type="button" className="btn" disabled={checking} onClick={() => void check()}>
          <RefreshCw size={16} aria-hidden="true" className={checking ? "spin" : undefined} />{" "}
          {checking ? t("settings.checking") : t("settings.checkForUpdates")}
        </button>
        {offer && !downloading && (
          <button type="button" className="btn btn-primary" onClick={() => void download()}>
            <Download size={16} aria-hidden="true" /> {t("settings.downloadUpdate")}
          </button>
        )}
        {downloading && (
          <button type="button" className="btn btn-primary" disabled>
            {t("settings.downloading")}
          </button>
        )}
        {ready && (
          <button type="button" className="btn btn-primary" onClick={() => void updater.restart()}>
            <RotateCcw size={16} aria-hidden="true" /> {t("settings.restartToUpdate")}
          </button>
        )}
      </div>
    </div>
  );
}

export default AutoUpdateSection;
