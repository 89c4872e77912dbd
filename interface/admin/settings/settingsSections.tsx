// The sections of the settings page, in page order. Each section is a module of
// its own whose default export is the section, loaded on its first display; a
// section whose subsystem has not delivered it yet loads the placeholder card.
// A subsystem plugs its section in by replacing its entry's `load`.
import type { ComponentType } from "react";
import type { Language } from "../../shell/i18n";

export type SectionModule = { default: ComponentType };

export interface SettingsSection {
  /** Place on the page, from 1. */
  position: number;
  /** The section component's name (also its test id). */
  name: string;
  /** Heading of the placeholder card while the section has not been delivered. */
  titleKey: string;
  load: () => Promise<SectionModule>;
  /** Drawn for administrators only. */
  adminOnly: boolean;
  /** Drawn only while the interface language is one of these; every language when absent. */
  languages?: readonly Language[];
}

function placeholder(titleKey: string): () => Promise<SectionModule> {
  return () =>
    import("./SectionPlaceholder").then((m) => ({
      default: function Placeholder() {
        return <m.SectionPlaceholder titleKey={titleKey} />;
      },
    }));
}

interface SectionOptions {
  load?: () => Promise<SectionModule>;
  adminOnly?: boolean;
  languages?: readonly Language[];
}

function section(position: number, name: string, titleKey: string, options: SectionOptions = {}): SettingsSection {
  return {
    position,
    name,
    titleKey,
    load: options.load ?? placeholder(titleKey),
    adminOnly: options.adminOnly ?? false,
    ...(options.languages ? { languages: options.languages } : {}),
  };
}

export const settingsSections: SettingsSection[] = [
  section(1, "MyProfileSection", "settings.myProfile", { load: () => import("./MyProfileSection") }),
  section(2, "AppearanceSection", "settings.appearance", { load: () => import("./AppearanceSection") }),
  section(3, "PricingSettingsSection", "settings.sections.pricing", {
    load: () => import("../../sales/settings/PricingSettingsSection"),
  }),
  section(4, "MarketplacePresetsSection", "settings.sections.marketplacePresets", {
    load: () => import("../../sales/settings/MarketplacePresetsSection"),
  }),
  section(5, "CompanyInfoSection", "documents.companyInfo", { load: () => import("./CompanyInfoSection") }),
  section(6, "ImportTemplatesSection", "settings.importTemplates", { load: () => import("./ImportTemplatesSection") }),
  section(7, "DemoDataSection", "demo.title", { load: () => import("../demo/DemoDataSection") }),
  section(8, "AiProvidersSection", "settings.sections.aiProviders", { load: () => import("./ai/AiProvidersSection") }),
  section(9, "ObicoSettingsSection", "settings.sections.failureDetection", {
    load: () => import("../../printers/failureDetection/ObicoSettingsSection"),
  }),
  section(10, "StaggeredStartSettingsSection", "settings.sections.staggeredStart", {
    load: () => import("../../planning/settings/StaggeredStartSettingsSection"),
  }),
  section(11, "AutoQuotingSettingsSection", "settings.sections.autoQuoting", {
    load: () => import("../../sales/settings/AutoQuotingSettingsSection"),
  }),
  section(12, "FxRatesSection", "settings.sections.fxRates", { load: () => import("../../finance/settings/FxRatesSection") }),
  section(13, "KsefSettingsSection", "settings.sections.ksef", {
    load: () => import("../../finance/KsefSettingsSection"),
    languages: ["pl"],
  }),
  section(14, "CategoryRulesSection", "settings.sections.categoryRules", {
    load: () => import("../../marketplaces/CategoryRulesSection"),
  }),
  section(15, "CustomerScoringSettingsSection", "settings.sections.customerScoring", {
    load: () => import("../../sales/settings/CustomerScoringSettingsSection"),
  }),
  section(16, "DynamicPricingSettingsSection", "settings.sections.dynamicPricing", {
    load: () => import("../../sales/settings/DynamicPricingSettingsSection"),
  }),
  section(17, "BackupSection", "settings.backup", { load: () => import("../backup/BackupSection"), adminOnly: true }),
  section(18, "AutoUpdateSection", "settings.updates", { load: () => import("../../system/AutoUpdateSection") }),
  section(19, "RerunWizardSection", "wizard.rerun_section.sectionTitle", {
    load: () => import("./RerunWizardSection"),
    adminOnly: true,
  }),
];

/** The sections drawn for this viewer, in page order. */
export function visibleSections(
  sections: readonly SettingsSection[],
  viewer: { isAdmin: boolean; language: Language },
): SettingsSection[] {
  return [...sections]
    .sort((a, b) => a.position - b.position)
    .filter((s) => (!s.adminOnly || viewer.isAdmin) && (!s.languages || s.languages.includes(viewer.language)));
}
