// The prompt that asks a text provider for a marketplace listing of a model.

export interface ListingPromptInput {
  modelName?: string | null;
  category?: string | null;
  material?: string | null;
  color?: string | null;
  price?: string | number | null;
  description?: string | null;
  language?: string | null;
}

const LANGUAGES: Record<string, string> = {
  pl: "Polish",
  en: "English",
  de: "German",
  es: "Spanish",
  fr: "French",
  cs: "Czech",
  zh: "Chinese",
  ru: "Russian",
  fi: "Finnish",
};

export function buildListingPrompt(input: ListingPromptInput): { system: string; user: string } {
  const language = LANGUAGES[input.language ?? ""] ?? "Polish";
  const system = [
    "You are a professional e-commerce copywriter specializing in 3D printed products. ",
    "Write compelling auction/listing descriptions that highlight quality, uniqueness, and value.",
    `Always write in ${language}. Use formatting suitable for marketplace listings (Allegro, eBay, Etsy).`,
    "Include: catchy title, key features as bullet points, detailed description, and a call to action.",
    "Keep it concise but persuasive. Do not invent specifications — only use what is provided.",
  ].join("\n");
  const fields: [string, string | number | null | undefined][] = [
    ["Product: ", input.modelName],
    ["Category: ", input.category],
    ["Material: ", input.material],
    ["Color: ", input.color],
    ["Price: ", input.price],
    ["Additional info: ", input.description],
  ];
  const lines = fields
    .filter(([, value]) => value !== undefined && value !== null && String(value).trim() !== "")
    .map(([label, value]) => label + String(value));
  const user = ["Write a marketplace listing description for this 3D printed product:", "", ...lines].join("\n");
  return { system, user };
}
