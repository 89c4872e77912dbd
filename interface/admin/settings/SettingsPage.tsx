import { lazy, Suspense, type ComponentType } from "react";
import { useTranslation } from "react-i18next";
import { PageHeader } from "../../shell/components";
import { usePermissions } from "../../shell/permissions";
import { getLanguage } from "../../shell/i18n";
import { SectionBoundary } from "./SectionBoundary";
import { settingsSections, visibleSections } from "./settingsSections";
import "./settings.css";

// Made once, so a section's module once loaded stays loaded for the life of the page.
const lazySections: Map<string, ComponentType> = new Map(settingsSections.map((s) => [s.name, lazy(s.load)]));

/** Stands in for a section while its code loads. */
function SectionLoading() {
  return (
    <div className="settings-section-loading" role="status" aria-busy="true" aria-label="Loading">
      <span className="skeleton skeleton-line" style={{ width: "40%" }} />
      <span className="skeleton skeleton-line" style={{ width: "70%" }} />
    </div>
  );
}

export default function SettingsPage() {
  // The translation hook redraws the page on a language change (the e-invoicing section).
  const { t } = useTranslation();
  const { isAdmin } = usePermissions();
  const language = getLanguage();
  const sections = visibleSections(settingsSections, { isAdmin, language });
  return (
    <div className="page settings-page">
      <PageHeader title={t("settings.title")} subtitle={t("settings.subtitle")} />
      <div className="settings-sections">
        {sections.map((s) => {
          const Section = lazySections.get(s.name)!;
          return (
            <section key={s.name} className="settings-section card" data-testid={s.name}>
              <SectionBoundary titleKey={s.titleKey}>
                <Suspense fallback={<SectionLoading />}>
                  <Section />
                </Suspense>
              </SectionBoundary>
            </section>
          );
        })}
      </div>
    </div>
  );
}
