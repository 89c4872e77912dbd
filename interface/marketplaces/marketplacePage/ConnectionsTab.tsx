// The connections tab: a card per platform with its status, last sync and
// interval, and the configure dialog that tests the credentials before saving.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { AlertTriangle, CheckCircle2, RefreshCw, Settings, Unlink } from "lucide-react";
import { formatDate } from "../../shell/format";
import { Modal } from "../../shell/components/Modal";
import { useToast } from "../../shell/notices/ToastProvider";
import { testMarketplaceConnection, type ConnectionTest } from "../orderImport";
import { CONNECTION_STATUS_TEXT, ConnectionStatusBadge } from "./ConnectionStatusBadge";
import { saveConnection, type ConnectionPlatform, type ConnectionSummary } from "./connectionsQueries";

const FIELDS: Record<ConnectionPlatform, [string, string, boolean, string?][]> = {
  allegro: [["clientId", "Client ID", false], ["clientSecret", "Client Secret", true], ["redirectUri", "Redirect URI", false, "https://..."]],
  amazon: [["clientId", "Client ID", false], ["clientSecret", "Client Secret", true], ["sellerId", "Seller ID", false], ["mwsAuthToken", "MWS Auth Token", true]],
  etsy: [["clientId", "Client ID", false], ["clientSecret", "Client Secret", true], ["shopId", "Shop ID", false]],
};

type TestState = "idle" | "testing" | ConnectionTest;

function TestLine({ state }: { state: TestState }) {
  const { t } = useTranslation();
  if (state === "idle") return null;
  const lines: Record<Exclude<TestState, "idle">, [string, React.ReactNode, string]> = {
    testing: ["mp-info", <RefreshCw key="i" size={14} className="spin" aria-hidden="true" />, t("marketplaces.testing", "Testing connection...")],
    connected: ["mp-success", <CheckCircle2 key="i" size={14} aria-hidden="true" />, t("marketplaces.connected")],
    authentication_failed: ["mp-danger", <AlertTriangle key="i" size={14} aria-hidden="true" />, t("marketplaces.authFailed", "Authentication failed")],
    unreachable: ["mp-danger", <Unlink key="i" size={14} aria-hidden="true" />, t("marketplaces.unreachable", "Service unreachable")],
  };
  const [className, icon, text] = lines[state];
  return <p className={`mp-test-line ${className}`} role="status">{icon} {text}</p>;
}

export function ConnectionsTab({ userId, cards, canEdit, onSaved }: { userId: string; cards: ConnectionSummary[]; canEdit: boolean; onSaved(): void }) {
  const { t, i18n } = useTranslation();
  const toast = useToast();
  const [platform, setPlatform] = useState<ConnectionPlatform | null>(null);
  const [form, setForm] = useState<Record<string, string>>({});
  const [test, setTest] = useState<TestState>("idle");
  const [saving, setSaving] = useState(false);

  const open = (next: ConnectionPlatform) => {
    setForm({});
    setTest("idle");
    setPlatform(next);
  };
  const runTest = async () => {
    if (!platform) return;
    setTest("testing");
    setTest(await testMarketplaceConnection(platform, form));
  };
  const save = async () => {
    if (!platform || test !== "connected" || saving) return;
    setSaving(true);
    try {
      await saveConnection(userId, platform, form, test);
      setPlatform(null);
      toast.success(t("common.success"));
      onSaved();
    } catch {
      // A failed save keeps the dialog open and says nothing.
    } finally {
      setSaving(false);
    }
  };

  const footer = (
    <>
      <button type="button" className="btn" onClick={() => setPlatform(null)}>{t("common.cancel")}</button>
      <button type="button" className="btn" disabled={test === "testing"} onClick={() => void runTest()}>{t("marketplaces.testConnection", "Test Connection")}</button>
      <button type="submit" className="btn btn-primary" disabled={test !== "connected" || saving}>{t("common.save")}</button>
    </>
  );
  return (
    <>
      <div className="mp-cards">
        {cards.map((card) => {
          return (
            <section key={card.marketplace} className="mp-card" data-testid={`connection-${card.marketplace}`}>
              <header className="mp-status-row"><h3>{card.label}</h3><ConnectionStatusBadge status={card.status} /></header>
              <p>{t(CONNECTION_STATUS_TEXT[card.status] ?? CONNECTION_STATUS_TEXT.not_configured)}</p>
              {card.lastSyncAt && <p className="mp-muted">{t("marketplaces.lastSync", "Last sync")}: {formatDate(card.lastSyncAt, i18n.language)}</p>}
              <p className="mp-muted">{t("marketplaces.syncInterval", "Sync interval")}: {card.syncIntervalMinutes} min</p>
              <div>
                <button type="button" className="btn" disabled={!canEdit} onClick={() => open(card.marketplace)}>
                  <Settings size={14} aria-hidden="true" /> {t("marketplaces.configure", "Configure")}
                </button>
              </div>
            </section>
          );
        })}
      </div>
      <Modal open={platform !== null} title={`${t("marketplaces.configure", "Configure")} — ${platform ? platform[0].toUpperCase() + platform.slice(1) : ""}`}
        onClose={() => setPlatform(null)} onSubmit={() => void save()} footer={footer}>
        <div className="mp-form">
          {platform && FIELDS[platform].map(([key, label, secret, placeholder]) => (
            <label key={key} className="mp-field">{label}
              <input name={key} type={secret ? "password" : "text"} autoComplete="off" placeholder={placeholder} value={form[key] ?? ""}
                onChange={(e) => { const value = e.target.value; setForm((f) => ({ ...f, [key]: value })); }} />
            </label>
          ))}
          <TestLine state={test} />
        </div>
      </Modal>
    </>
  );
}
