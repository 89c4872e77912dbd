// The languages a listing's description is written in, in tab order.
export const DESCRIPTION_LANGUAGES = [
  { code: "pl", flag: "🇵🇱", label: "PL" },
  { code: "en", flag: "🇬🇧", label: "EN" },
  { code: "de", flag: "🇩🇪", label: "DE" },
] as const;

export type DescriptionLanguage = (typeof DESCRIPTION_LANGUAGES)[number]["code"];
export type Descriptions = Partial<Record<DescriptionLanguage, string>>;
