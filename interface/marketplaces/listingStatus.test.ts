import { describe, expect, it } from "vitest";
import { initI18n } from "../shell/i18n/i18n";
import { loadTexts } from "../shell/i18n";
import { listingStatusText } from "./listingStatus";

describe("listing states in the interface's language", () => {
  it.each([
    ["draft", "pl", "Szkic"],
    ["active", "en", "Active"],
    ["ACTIVE", "de", "Aktiv"],
    ["PUBLISHED", "en", "Active"],
    ["INACTIVE", "pl", "Nieaktywna"],
    ["ENDED", "en", "Ended"],
    ["sold_out", "de", "Ausverkauft"],
    ["unknown", "pl", "Nieznany stan"],
    ["edit", "en", "edit"], // a word no platform described stays as stored
  ])("%s in %s reads %s", async (status, language, text) => {
    const i18n = initI18n(language as "pl");
    await loadTexts(["marketplaces"]);
    await i18n.changeLanguage(language);
    expect(listingStatusText(status, i18n.t)).toBe(text);
  });
});
