import { useTranslation } from "react-i18next";
import { confirmEtsyPaste, etsyFormOf, saveEtsySettings, startEtsyConsent } from "../connection/etsyConnection";
import { ConsentTab } from "./ConsentTab";
import { EtsyConfigDialog } from "./EtsyConfigDialog";
import type { TabProps } from "./tabProps";

const confirm = (userId: string, account: Parameters<typeof confirmEtsyPaste>[1], pasted: string) => confirmEtsyPaste(userId, account, pasted);

export function EtsyTab(props: TabProps) {
  const { t } = useTranslation();
  return (
    <ConsentTab
      {...props} platform="etsy" formOf={etsyFormOf} saveSettings={saveEtsySettings} startConsent={startEtsyConsent}
      confirmPaste={confirm} ConfigDialog={EtsyConfigDialog} startErrorKey="marketplaces.etsy.pkceError"
      emptyHint={(connected) => t(connected ? "marketplaces.etsy.draftCreated" : "marketplaces.etsy.configHint")}
    />
  );
}
