// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { LANG_STORAGE_KEY, storedLanguage } from "./i18n";

describe("language at start", () => {
  it.each([
    ["en", "en"],
    ["de", "de"],
    ["fr", "pl"],
    ["", "pl"],
    [null, "pl"],
  ])("stored %s starts in %s", (stored, expected) => {
    localStorage.clear();
    if (stored !== null) localStorage.setItem(LANG_STORAGE_KEY, stored);
    expect(storedLanguage()).toBe(expected);
  });
});
