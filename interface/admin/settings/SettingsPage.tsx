import { useEffect, useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { lazyComponent, PageHeader, type LazyComponent } from "../../shell/components";
import { usePermissions } from "../../shell/permissions";
import { getLanguage } from "../../shell/i18n";
import { SectionBoundary } from "./SectionBoundary";
import { settingsSections, visibleSections } from "./settingsSections";
import "./settings.css";

/** Stands in for a section until it is shown (still) and while its code loads (shining a while). */
function SectionLoading({ still = false }: { still?: boolean }) {
  const { t } = useTranslation();
  return (
    <div className={`settings-section-loading${still ? " skeleton-still" : ""}`} role="status" aria-busy="true" aria-label={t("common.loading")}>
      <span className="skeleton skeleton-line" style={{ width: "40%" }} />
      <span className="skeleton skeleton-line" style={{ width: "70%" }} />
    </div>
  );
}

// Made once, so a section's module once loaded stays loaded for the life of the page.
const lazySections: Map<string, LazyComponent<object>> = new Map(settingsSections.map((s) => [s.name, lazyComponent(s.load, <SectionLoading />)]));

// The sections that fill the page's first screen: their code is fetched as the page's own
// arrives (while its texts still load), so they are drawn as soon as their places are seen;
// their data is still read once they are drawn.
const FIRST_SCREEN_SECTIONS = 6;
for (const s of settingsSections.slice(0, FIRST_SCREEN_SECTIONS)) lazySections.get(s.name)!.preload().catch(() => undefined);

/**
 * Draws `children` from the moment its place first comes into view (or near it), its stand-in
 * until then: a section further down loads its code and reads its data when it is scrolled to,
 * not with the page (the first screen's sections have their code fetched with the page). Where the browser cannot tell (no IntersectionObserver), at once.
 */
function WhenShown({ children }: { children: ReactNode }) {
  const place = useRef<HTMLDivElement>(null);
  const [shown, setShown] = useState(() => typeof IntersectionObserver === "undefined");
  useEffect(() => {
    const at = place.current;
    if (shown || !at) return;
    const watcher = new IntersectionObserver((seen) => {
      if (seen.some((entry) => entry.isIntersecting)) {
        watcher.disconnect();
        setShown(true);
      }
    }, { rootMargin: "100px 0px" });
    watcher.observe(at);
    return () => watcher.disconnect();
  }, [shown]);
  if (shown) return <>{children}</>;
  return (
    <div ref={place} className="settings-section-unseen">
      <SectionLoading still />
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
                <WhenShown>
                  <Section />
                </WhenShown>
              </SectionBoundary>
            </section>
          );
        })}
      </div>
    </div>
  );
}
