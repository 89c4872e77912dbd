import { useTranslation } from "react-i18next";
import { confirmEbayPaste, ebayFormOf, saveEbaySettings, startEbayConsent } from "../connection/ebayConnection";
import { ConsentTab } from "./ConsentTab";
import { EbayConfigDialog } from "./EbayConfigDialog";
import type { TabProps } from "./tabProps";

const confirm = (userId: string, _account: unknown, pasted: string) => confirmEbayPaste(userId, pasted);

export function EbayTab(props: TabProps) {
  const { t } = useTranslation();
  return (
    <ConsentTab
      {...props} platform="ebay" formOf={ebayFormOf} saveSettings={saveEbaySettings} startConsent={startEbayConsent}
      confirmPaste={confirm} ConfigDialog={EbayConfigDialog}
      emptyHint={(connected) => t(connected ? "marketplaces.ebay.noListingsHint" : "marketplaces.ebay.configHint")}
    />
  );
}
