// The legacy Allegro page: the account's own Allegro configuration, the
// device sign-in, and its rows of allegro_offers. New offers are made on the
// Marketplaces page.
import { useCallback, useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { useNavigate } from "react-router";
import { CheckCircle2, Plus, Settings } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { PageHeader } from "../../shell/components/PageHeader";
import { formatCurrency } from "../../shell/format";
import { useToast } from "../../shell/notices/ToastProvider";
import { usePermissions } from "../../shell/permissions";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { loadAllegroConfig, type AllegroConfig } from "../allegroClient";
import { useAllegroDeviceFlow } from "../allegro/useAllegroDeviceFlow";
import { allegroFormOf, saveAllegroSettings, storeAllegroTokens, type AllegroForm } from "../connection/allegroConnection";
import { AllegroConfigDialog } from "../connectionUi/AllegroConfigDialog";
import { AllegroErrorCard, AllegroWaitingCard } from "../connectionUi/AllegroDeviceCards";
import { listAllegroOffers, type AllegroOfferRow } from "./allegroOffers";
import { listingStatusText } from "../listingStatus";
import "../marketplaces.css";
import "../../sales/salesPages.css";

const PILL: Record<string, string> = { active: "pill-finished", draft: "pill-planned" };

export default function AllegroPage() {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const { canAccess, canEdit } = usePermissions();
  const toast = useToast();
  const navigate = useNavigate();
  const userId = user?.id ?? null;
  const [config, setConfig] = useState<AllegroConfig | null>(null);
  const [offers, setOffers] = useState<AllegroOfferRow[]>([]);
  const [configuring, setConfiguring] = useState(false);
  const writable = canEdit && canAccess("allegro", "edit");

  const load = useCallback(async () => {
    if (!userId) return;
    setConfig(await loadAllegroConfig(userId));
    listAllegroOffers(userId).then(setOffers, () => setOffers([]));
  }, [userId]);
  useEffect(() => {
    void load();
  }, [load]);
  const flow = useAllegroDeviceFlow(async (signedIn, tokens) => {
    if (!userId) return;
    await storeAllegroTokens(userId, signedIn, tokens, { account: false });
    await load();
  });
  const initial = useMemo(() => allegroFormOf(config), [config]);
  if (!userId) return null;

  const connected = Boolean(config?.access_token);
  const configured = Boolean(config?.client_id);
  const state = connected ? "connected" : configured ? "configured" : "none";
  const save = async (next: AllegroForm) => {
    await saveAllegroSettings(userId, next, true);
    await load();
    setConfiguring(false);
    toast.success(t("common.success"));
  };

  const columns: Column<AllegroOfferRow>[] = [
    { key: "title", header: t("allegro.offerTitle"), render: (r) => <span translate="no">{r.title}</span> },
    { key: "model_name", header: t("printJobs.model"), render: (r) => (r.model_name ? <span translate="no">{r.model_name}</span> : "—") },
    { key: "price", header: t("common.price"), className: "num", render: (r) => formatCurrency(r.price, "PLN", i18n.language) },
    { key: "quantity", header: t("common.quantity"), className: "num", render: (r) => r.quantity },
    { key: "status", header: t("common.status"), render: (r) => <span className={`pill ${PILL[r.status] ?? "pill-inprogress"}`}>{listingStatusText(r.status, t)}</span> },
    { key: "allegro_offer_id", header: "Allegro ID", render: (r) => <small className="mp-muted" translate="no">{r.allegro_offer_id || "—"}</small> },
  ];
  const actions = (
    <div className="mp-status-actions">
      <button type="button" className="btn" disabled={!writable} onClick={() => setConfiguring(true)}>
        <Settings size={14} aria-hidden="true" /> {t("allegro.configure")}
      </button>
      {connected && (
        <button type="button" className="btn btn-primary" disabled={!writable} onClick={() => navigate("/marketplaces")}>
          <Plus size={14} aria-hidden="true" /> {t("allegro.newOffer")}
        </button>
      )}
    </div>
  );
  const statusKey = { connected: "allegro.connected", configured: "allegro.notAuthorized", none: "allegro.notConfigured" }[state];
  return (
    <div className="mp-page">
      <PageHeader title={t("allegro.title")} subtitle={t("allegro.subtitle")} actions={actions} />
      <section className="mp-card mp-status" data-testid="mp-status">
        <div className="mp-status-row">
          <div className="mp-status-text">
            <span className={`mp-dot mp-dot-${state}`} aria-hidden="true" />
            <strong>{t(statusKey)}</strong>
            {config?.sandbox && <span className="mp-muted">(sandbox)</span>}
          </div>
          {configured && !connected && !flow.waiting && (
            <button type="button" className="btn btn-primary" disabled={!writable} onClick={() => config && void flow.start(config)}>{t("allegro.authorize")}</button>
          )}
        </div>
        {connected && <p className="mp-status-line"><CheckCircle2 size={14} className="mp-success" aria-hidden="true" /> {t("allegro.tokenActive")}</p>}
      </section>
      {!connected && <AllegroWaitingCard flow={flow} showLink />}
      <AllegroErrorCard flow={flow} connected={connected} />
      {offers.length > 0 ? (
        <DataTable columns={columns} rows={offers} rowKey={(r) => r.id} />
      ) : (
        <section className="mp-card mp-empty">
          <h3>{t("allegro.noOffers")}</h3>
          <p className="mp-muted">{t("allegro.noOffersHint")}</p>
        </section>
      )}
      <AllegroConfigDialog legacy open={configuring} initial={initial} onClose={() => setConfiguring(false)} onSave={save} />
    </div>
  );
}
