import { useTranslation } from "react-i18next";

/** A page whose module has not landed yet: its title and a short note. */
export function PlaceholderPage({ titleKey }: { titleKey: string }) {
  const { t } = useTranslation();
  return (
    <section className="page-section placeholder-page" data-testid="placeholder-page">
      <h1>{t(titleKey)}</h1>
      <p className="muted">{t("common.notYetAvailable")}</p>
    </section>
  );
}
