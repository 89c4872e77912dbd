// The eBay and Etsy tabs: an account configured in a dialog, a consent page
// opened in the browser, and the redirect address pasted back.
import { useCallback, useEffect, useState, type ComponentType } from "react";
import { useTranslation } from "react-i18next";
import { useToast } from "../../shell/notices/ToastProvider";
import { getActiveAccount } from "../accountStore";
import type { ConsentStart, PasteOutcome } from "../connection/ebayConnection";
import { ConsentAddress } from "../connectionUi/ConsentAddress";
import { PasteCodeDialog } from "../connectionUi/PasteCodeDialog";
import { openInBrowser } from "../openInBrowser";
import { errorText, type MarketplaceAccount } from "../types";
import { PlatformTabFrame } from "./PlatformTabFrame";
import type { TabProps } from "./tabProps";
import { useConsentPaste } from "./useConsentPaste";

export interface ConsentTabProps<F> extends TabProps {
  platform: "ebay" | "etsy";
  formOf(account: MarketplaceAccount | null): F;
  saveSettings(userId: string, form: F): Promise<void>;
  startConsent(account: MarketplaceAccount): Promise<ConsentStart>;
  confirmPaste(userId: string, account: MarketplaceAccount | null, pasted: string): Promise<PasteOutcome>;
  ConfigDialog: ComponentType<{ open: boolean; initial: F; onClose(): void; onSave(form: F): Promise<void> }>;
  /** The error notice of a consent that could not start (Etsy's PKCE failure). */
  startErrorKey?: string;
  emptyHint(connected: boolean): string;
}

export function ConsentTab<F>(props: ConsentTabProps<F>) {
  const { t } = useTranslation();
  const toast = useToast();
  const { userId, platform, canEdit, formOf } = props;
  const [account, setAccount] = useState<MarketplaceAccount | null>(null);
  const [form, setForm] = useState<F>(() => formOf(null));
  const [configuring, setConfiguring] = useState(false);
  const [manualUrl, setManualUrl] = useState<string | null>(null);

  const load = useCallback(async () => {
    try {
      const next = await getActiveAccount(userId, platform);
      setAccount(next);
      setForm(formOf(next));
    } catch {
      // A failed load leaves the tab as it was.
    }
  }, [userId, platform, formOf]);
  useEffect(() => {
    void load();
  }, [load]);

  const paste = useConsentPaste((pasted) => props.confirmPaste(userId, account, pasted), () => {
    setManualUrl(null);
    void load();
  });

  const authorize = async () => {
    if (!account) return;
    try {
      const started = await props.startConsent(account);
      if (started === null) return;
      if ("errorKey" in started) {
        toast.error(t(started.errorKey));
        return;
      }
      setManualUrl((await openInBrowser(started.url)) ? null : started.url);
      paste.show();
      await load();
    } catch (error) {
      if (props.startErrorKey) toast.error(t(props.startErrorKey));
      paste.show();
      paste.setError(errorText(error));
    }
  };
  const save = async (next: F) => {
    await props.saveSettings(userId, next);
    await load();
    setConfiguring(false);
    toast.success(t("common.success"));
  };

  const { ConfigDialog } = props;
  return (
    <PlatformTabFrame
      userId={userId} platform={platform} account={account} canEdit={canEdit}
      authorizeLabel={t(`marketplaces.${platform}.authorize`)} emptyHint={props.emptyHint}
      onConfigure={() => setConfiguring(true)} onAuthorize={authorize} onReload={load}
    >
      <ConfigDialog open={configuring} initial={form} onClose={() => setConfiguring(false)} onSave={save} />
      <PasteCodeDialog
        open={paste.open} title={t(`marketplaces.${platform}.authorize`)} hint={t(`marketplaces.${platform}.authHint`)}
        label={t(`marketplaces.${platform}.pasteRedirectUrl`)} value={paste.value} busy={paste.busy} error={paste.error}
        onChange={paste.setValue} onConfirm={() => void paste.submit()} onCancel={paste.close}
      />
      {paste.open && manualUrl && <ConsentAddress url={manualUrl} />}
    </PlatformTabFrame>
  );
}
