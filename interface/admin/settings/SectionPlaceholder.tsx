import { useTranslation } from "react-i18next";

/** A section whose subsystem has not delivered it yet: its heading and a short note. */
export function SectionPlaceholder({ titleKey }: { titleKey: string }) {
  const { t } = useTranslation();
  return (
    <div className="settings-section-body" data-testid="section-placeholder">
      <h2 className="settings-section-title">{t(titleKey)}</h2>
      <p className="muted">{t("common.notYetAvailable")}</p>
    </div>
  );
}
