// The Marketplaces page: one tab per platform, the supported three with their
// account connection and listings, Amazon and OLX announced.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../shell/auth";
import { PageHeader } from "../../shell/components/PageHeader";
import { Tabs } from "../../shell/components/Tabs";
import { usePermissions } from "../../shell/permissions";
import { marketplacePlatforms, type PlatformKey } from "../types";
import { AllegroTab } from "./AllegroTab";
import { ComingSoonPanel } from "./ComingSoonPanel";
import { EbayTab } from "./EbayTab";
import { EtsyTab } from "./EtsyTab";
import "../marketplaces.css";

const ORDER: PlatformKey[] = ["allegro", "ebay", "etsy", "amazon", "olx"];

export default function MarketplacesPage() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const { canAccess, canEdit } = usePermissions();
  const [platform, setPlatform] = useState<PlatformKey>("allegro");
  if (!user) return null;
  const props = { userId: user.id, canEdit: canEdit && canAccess("marketplaces", "edit") };

  const tabs = ORDER.map((key) => {
    const entry = marketplacePlatforms[key];
    return {
      id: key,
      label: (
        <span className={entry.supported ? undefined : "mp-tab-unsupported"}>
          <span aria-hidden="true">{entry.icon}</span> {entry.label}
          {!entry.supported && <small className="mp-muted"> · {t("marketplaces.comingSoon")}</small>}
        </span>
      ),
    };
  });
  const panel = (key: PlatformKey) => {
    if (key === "allegro") return <AllegroTab {...props} />;
    if (key === "ebay") return <EbayTab {...props} />;
    if (key === "etsy") return <EtsyTab {...props} />;
    return <ComingSoonPanel platform={key} />;
  };
  return (
    <div className="mp-page">
      <PageHeader title={t("marketplaces.title")} subtitle={t("marketplaces.subtitle")} />
      <Tabs tabs={tabs} activeTab={platform} onTabChange={(id) => setPlatform(id as PlatformKey)} keepMounted={false} accent={`var(--mp-${platform})`}>
        {ORDER.map((key) => (key === platform ? <div key={key}>{panel(key)}</div> : null))}
      </Tabs>
    </div>
  );
}
