import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import i18next from "i18next";
import { execute } from "../data";
import { hostAvailable, startHeadlessHost, type HeadlessHost } from "../testing/headlessHost";
import { initI18n } from "../i18n/i18n";
import { forgetSecretBoxKey, sealSecret } from "../secrets";
import { errorText, failureNotice, readFailureText } from "./errorText";

const t = (key: string, options?: Record<string, unknown>) => i18next.t(key, options);

describe.skipIf(!hostAvailable())("a failed write's notice in words", () => {
  let host: HeadlessHost;
  let refusal: unknown;

  beforeAll(async () => {
    host = await startHeadlessHost();
    initI18n("en");
    // A file's own data can leave an AUTOINCREMENT counter at its largest number; SQLite then calls the disk full.
    await execute("INSERT INTO default_permissions (id, module, role) VALUES (9223372036854775807, 'x', 'viewer')");
    await execute("DELETE FROM default_permissions WHERE module = 'x'");
    refusal = await execute("INSERT INTO default_permissions (module, role) VALUES ('y', 'viewer')").then(() => null, (error: unknown) => error);
  }, 60_000);
  afterAll(async () => host?.stop());

  it.each([
    ["en", "It could not be saved: the table default_permissions has used up its row numbers (its counter is at its largest value)"],
    ["pl", "Nie udało się zapisać: tabela default_permissions wyczerpała numery wierszy (jej licznik osiągnął największą wartość)"],
    ["de", "Das Speichern ist fehlgeschlagen: Die Tabelle default_permissions hat ihre Zeilennummern aufgebraucht (ihr Zähler hat den größten Wert erreicht)"],
  ] as const)("an insert into a table whose counter is used up names that cause (%s), in every helper", async (language, expected) => {
    expect(String(refusal)).toContain("has no row numbers left");
    await i18next.changeLanguage(language);
    const error = vi.spyOn(console, "error").mockImplementation(() => undefined);
    try {
      expect([errorText(refusal, t), failureNotice(refusal, t), readFailureText(refusal, t)]).toEqual([expected, expected, expected]);
    } finally {
      error.mockRestore();
      await i18next.changeLanguage("en");
    }
  });
});

describe.skipIf(!hostAvailable())("saving a credential on a machine without a keyring", () => {
  let host: HeadlessHost;
  let refusal: unknown;

  beforeAll(async () => {
    host = await startHeadlessHost();
    initI18n("en");
    forgetSecretBoxKey();
    refusal = await sealSecret("octo-key").then(() => null, (error: unknown) => error);
  }, 60_000);
  afterAll(async () => host?.stop());

  it.each([
    ["pl", /^Zapisane dane logowania wymagają systemowego pęku kluczy.*Zainstaluj GNOME Keyring \(w Debianie pakiet gnome-keyring\)/],
    ["en", /^Saved credentials need the system keyring \(a Secret Service such as GNOME Keyring, reached over the D-Bus session bus\).*Install GNOME Keyring/],
    ["de", /^Gespeicherte Zugangsdaten brauchen den Schlüsselbund des Systems.*Installieren Sie GNOME Keyring/],
  ] as const)("is refused in the interface's language with what to install (%s)", async (language, expected) => {
    expect(String(refusal)).toContain("need the system keyring");
    await i18next.changeLanguage(language);
    try {
      expect(errorText(refusal, t)).toMatch(expected);
      expect(failureNotice(refusal, t)).toMatch(expected);
    } finally {
      await i18next.changeLanguage("en");
    }
  });
});
