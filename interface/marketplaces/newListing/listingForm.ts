// The new-listing form's values and the rules over them: what choosing a
// model fills in, what Save refuses, and the input handed to the adapter.
import type { ListingInput } from "../types";
import type { Descriptions, DescriptionLanguage } from "./descriptionLanguages";
import type { ListingModel } from "./newListingQueries";

export interface ListingForm {
  modelId: string;
  title: string;
  categoryId: string | null;
  descriptions: Descriptions;
  activeLanguage: DescriptionLanguage;
  price: string;
  currency: string;
  quantity: string;
  condition: string;
}

export const LISTING_CONDITIONS = ["NEW", "USED", "REFURBISHED"] as const;
export const TITLE_MAX = 75;

export const newListingForm = (platform: string): ListingForm => ({
  modelId: "", title: "", categoryId: null, descriptions: {}, activeLanguage: "pl", price: "0",
  currency: platform === "allegro" || platform === "olx" ? "PLN" : "EUR", quantity: "1", condition: "NEW",
});

/** A model's name and price replace the title and price; its description fills an empty Polish text only. */
export function withModel(form: ListingForm, model: ListingModel | undefined): ListingForm {
  if (!model) return { ...form, modelId: "" };
  const pl = form.descriptions.pl ? form.descriptions.pl : (model.description ?? undefined);
  return { ...form, modelId: model.id, title: model.name, price: String(model.default_price ?? 0), descriptions: { ...form.descriptions, pl } };
}

const numberOr0 = (text: string) => {
  const value = Number(text);
  return text.trim() !== "" && Number.isFinite(value) ? value : 0;
};

/** The first refusal's text key, or null when the form can be saved. */
export function listingFormError(form: ListingForm): string | null {
  if (!form.modelId) return "marketplaces.errors.selectModel";
  if (!form.title.trim()) return "marketplaces.errors.titleRequired";
  if (!form.categoryId) return "marketplaces.errors.categoryRequired";
  return null;
}

export function listingInputOf(form: ListingForm): ListingInput {
  return {
    modelId: form.modelId,
    title: form.title.trim(),
    descriptionPl: form.descriptions.pl as string,
    descriptionEn: form.descriptions.en as string,
    descriptionDe: form.descriptions.de as string,
    activeLanguage: form.activeLanguage,
    categoryId: form.categoryId ?? "",
    price: numberOr0(form.price),
    currency: form.currency,
    quantity: Math.trunc(numberOr0(form.quantity)),
    condition: form.condition,
    attributes: {},
    imageUrls: [],
  };
}
