// Amazon and OLX have no adapter yet: a card saying why.
import { useTranslation } from "react-i18next";
import { marketplacePlatforms, type PlatformKey } from "../types";

export function ComingSoonPanel({ platform }: { platform: PlatformKey }) {
  const { t } = useTranslation();
  const entry = marketplacePlatforms[platform];
  return (
    <section className="mp-card mp-coming-soon">
      <div className="mp-coming-icon" aria-hidden="true">{entry.icon}</div>
      <h3>{entry.label} — {t("marketplaces.comingSoon")}</h3>
      <p className="mp-muted">{t(platform === "amazon" ? "marketplaces.amazonComingSoon" : "marketplaces.olxComingSoon")}</p>
    </section>
  );
}
