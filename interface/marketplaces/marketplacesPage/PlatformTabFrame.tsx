// What every supported platform's tab shows around its own connection work:
// the status card, the listings with their fees, the refresh from the
// marketplace and the new-listing dialog.
import { useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { useToast } from "../../shell/notices/ToastProvider";
import { getMarketplaceAdapter } from "../registry";
import { errorText, type MarketplaceAccount, type SupportedPlatform } from "../types";
import { NewListingForm } from "../newListing/NewListingForm";
import { connectionStateOf } from "./connectionState";
import { ListingsSection } from "./ListingsSection";
import { StatusCard } from "./StatusCard";
import { usePlatformListings } from "./usePlatformListings";

export interface PlatformTabFrameProps {
  userId: string;
  platform: SupportedPlatform;
  account: MarketplaceAccount | null;
  canEdit: boolean;
  sandbox?: boolean;
  authorizeLabel: string;
  /** False hides the authorize button (Allegro while waiting for approval). */
  authorizeAvailable?: boolean;
  connectedLine?: ReactNode;
  emptyHint: (connected: boolean) => string;
  onConfigure(): void;
  onAuthorize(): void | Promise<void>;
  /** Reloads the tab's account after a new listing. */
  onReload(): void;
  /** Cards under the status card (the Allegro sign-in's). */
  cards?: ReactNode;
  /** The tab's own dialogs. */
  children?: ReactNode;
}

export function PlatformTabFrame(props: PlatformTabFrameProps) {
  const { t } = useTranslation();
  const toast = useToast();
  const { userId, platform, account, canEdit } = props;
  const { listings, pager, failed, presets, defaultPct, reload } = usePlatformListings(userId, platform, account);
  const [refreshing, setRefreshing] = useState(false);
  const [creating, setCreating] = useState(false);
  const state = connectionStateOf(account, platform);

  const refresh = async () => {
    const adapter = getMarketplaceAdapter(platform);
    if (!adapter || !account) return;
    setRefreshing(true);
    try {
      const fetched = await adapter.fetchListings(account);
      toast.success(t("marketplaces.fetched", { defaultValue: "Fetched {{n}}", n: fetched.length }));
      reload();
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setRefreshing(false);
    }
  };

  return (
    <div className="mp-tab">
      <StatusCard
        state={state} sandbox={props.sandbox} canEdit={canEdit} authorizeLabel={props.authorizeLabel}
        showAuthorize={props.authorizeAvailable !== false} refreshing={refreshing} connectedLine={props.connectedLine}
        onConfigure={props.onConfigure} onAuthorize={props.onAuthorize} onRefresh={refresh} onNewListing={() => setCreating(true)}
      />
      {props.cards}
      <ListingsSection
        userId={userId} platform={platform} listings={listings} pager={pager} failed={failed} presets={presets} defaultPct={defaultPct}
        emptyHint={props.emptyHint(state === "connected")} canEdit={canEdit} onChanged={reload}
      />
      {props.children}
      {account && (
        <Modal open={creating} size="xl" title={t("marketplaces.newListing")} onClose={() => setCreating(false)}>
          <NewListingForm
            platform={platform} account={account} onCancel={() => setCreating(false)}
            onSuccess={() => {
              setCreating(false);
              props.onReload();
              reload();
            }}
          />
        </Modal>
      )}
    </div>
  );
}
