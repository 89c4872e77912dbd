// The Allegro tab: its configuration kept in step with the account, the
// device sign-in with its waiting and error cards, and the background token refresh.
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useToast } from "../../shell/notices/ToastProvider";
import { isSandbox } from "../accounts";
import { listActiveAccounts } from "../accountStore";
import { useAllegroDeviceFlow } from "../allegro/useAllegroDeviceFlow";
import { startAllegroTokenRefresh } from "../registry";
import {
  allegroFormOf, configForAuthorize, loadAllegroConnection, saveAllegroSettings, storeAllegroTokens, type AllegroConnection, type AllegroForm,
} from "../connection/allegroConnection";
import { AllegroConfigDialog } from "../connectionUi/AllegroConfigDialog";
import { AllegroErrorCard, AllegroWaitingCard } from "../connectionUi/AllegroDeviceCards";
import { errorText } from "../types";
import { PlatformTabFrame } from "./PlatformTabFrame";
import type { TabProps } from "./tabProps";

export function AllegroTab({ userId, canEdit }: TabProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const [connection, setConnection] = useState<AllegroConnection>({ config: null, account: null });
  const [configuring, setConfiguring] = useState(false);
  const [form, setForm] = useState<AllegroForm>(allegroFormOf(null));

  const load = useCallback(async () => {
    try {
      const next = await loadAllegroConnection(userId);
      setConnection(next);
      setForm(allegroFormOf(next.config));
    } catch {
      // A failed load leaves the tab as it was.
    }
  }, [userId]);
  useEffect(() => {
    void load();
    // Keeps running after the page is left; the next start replaces it.
    void startAllegroTokenRefresh(() => listActiveAccounts(userId, "allegro"));
  }, [load, userId]);

  const flow = useAllegroDeviceFlow(async (config, tokens) => {
    await storeAllegroTokens(userId, config, tokens);
    await load();
  });
  const authorize = async () => {
    try {
      const config = await configForAuthorize(userId, connection);
      if (config) await flow.start(config);
    } catch (error) {
      toast.error(errorText(error));
    }
  };
  const save = async (next: AllegroForm) => {
    await saveAllegroSettings(userId, next);
    await load();
    setConfiguring(false);
    toast.success(t("common.success"));
  };

  const account = connection.account;
  const connected = Boolean(account?.access_token);
  return (
    <PlatformTabFrame
      userId={userId} platform="allegro" account={account} canEdit={canEdit} sandbox={account ? isSandbox(account) : false}
      authorizeLabel={t("marketplaces.authorize")} authorizeAvailable={!flow.waiting} connectedLine={t("allegro.tokenActive")}
      emptyHint={() => t("allegro.noOffersHint")} onConfigure={() => setConfiguring(true)} onAuthorize={authorize} onReload={load}
      cards={!connected && (
        <>
          <AllegroWaitingCard flow={flow} />
          <AllegroErrorCard flow={flow} connected={connected} />
        </>
      )}
    >
      <AllegroConfigDialog open={configuring} initial={form} onClose={() => setConfiguring(false)} onSave={save} />
    </PlatformTabFrame>
  );
}
