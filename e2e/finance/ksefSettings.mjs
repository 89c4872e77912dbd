// Browser flow of the e-invoicing settings section (shown in Polish only):
// the set-up wizard's tax-number and token checks against a loopback stand-in
// of the service, the stored configuration with the token sealed, and an
// environment change that removes the token and asks for it again.
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { startRecordingPeer } from "../../interface/shell/testing/recordingPeer.mjs";
import { accessibilityPass, builtAssetsArgs, expect, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb } from "../support/harness.mjs";
import { showSettingsSections } from "../support/harness.mjs";

const s = suite("ksef-settings");
const STEPS = 4;
const TOKEN = "e2e-ksef-token-7c3b91";
const NIP = "5262840092";
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
const databaseHolds = (host, text) =>
  readdirSync(dirname(host.dbPath)).some((f) => f.startsWith("quorvane.db") && readFileSync(join(dirname(host.dbPath), f)).includes(Buffer.from(text)));

/** Opens a session for the one known token and tax number, else 401, as the service does. */
function sessionAnswer(request) {
  let nip;
  try {
    nip = JSON.parse(request.body).nip;
  } catch {
    return { status: 400 };
  }
  if (request.headers.authorization !== `Bearer ${TOKEN}` || nip !== NIP) return { status: 401, body: { error: "unknown token" } };
  return { body: { sessionToken: "20260310-SE-0123456789-ABCDEF0123-01", expiresAt: "2026-03-10T10:00:00Z" } };
}

async function main() {
  const peer = await startRecordingPeer({ answers: { "POST /api/online/Session/InitSigned": sessionAnswer }, fallback: { status: 200 } });
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { keyring: true });
  const browser = await launchChromium();
  const shots = screenshots("ksef-settings");
  try {
    const { page } = await signIn(host, browser, { path: "/settings" });
    await showSettingsSections(page);
    // The test environment keeps the service's own address until the first check has failed on it.
    const useService = (key) =>
      withDb(host.dbPath, (db) => db.prepare("INSERT INTO integrations_config (id, service_name, config_key, config_value) VALUES (?, 'ksef', ?, ?)").run(`ksef-${key}`, key, peer.origin));
    useService("base_url_demo");
    const section = page.getByTestId("ksef-settings");

    await s.step("switching the integration on opens the wizard, which checks the tax number and keeps 512 characters of a token", async () => {
      await section.getByRole("switch").click();
      const wizard = section.getByTestId("ksef-wizard");
      await wizard.waitFor();
      const nip = wizard.getByPlaceholder("0000000000");
      for (const [typed, message] of [["526284009", "NIP musi mieć 10 cyfr"], ["5262840093", "Nieprawidłowa suma kontrolna NIP"], ["526-284-00-92", "NIP jest poprawny"]]) {
        await nip.fill(typed);
        const shown = await wizard.getByTestId("ksef-nip-message").innerText();
        expect(shown === message, `${typed}: ${shown}`);
      }
      expect((await nip.inputValue()) === NIP, "the field keeps digits only");
      await shots.shoot(page, "wizard-nip");
      await wizard.getByRole("button", { name: "Dalej" }).click();
      await wizard.getByRole("button", { name: "Dalej" }).click();
      const token = wizard.getByRole("textbox");
      await token.fill("x".repeat(600));
      expect((await token.inputValue()).length === 512, "the token was not cut to 512 characters");
      expect((await wizard.getByTestId("ksef-token-count").innerText()) === "512/512", "counter");
      await accessibilityPass(page, "e-invoicing wizard, token step");
    });

    await s.step("a check names its environment; an unreachable service and a refused token are reported in the section's words with the reason after them", async () => {
      const wizard = section.getByTestId("ksef-wizard");
      await wizard.getByRole("button", { name: "Dalej" }).click();
      await wizard.getByText("Sprawdzimy token, otwierając sesję w środowisku KSeF „Testowe”.").waitFor();
      await wizard.getByRole("button", { name: "Sprawdź token" }).click();
      const failure = wizard.getByTestId("ksef-validation-error");
      // The test network lets nothing reach the service's own address: the check fails before any reply.
      await failure.waitFor();
      const unreachable = await failure.innerText();
      expect(/^Weryfikacja tokenu nie powiodła się: .*connection refused/.test(unreachable), unreachable);
      await shots.shoot(page, "wizard-unreachable");
      await accessibilityPass(page, "e-invoicing wizard, service unreachable");
      useService("base_url_test");
      await wizard.getByRole("button", { name: "Spróbuj ponownie" }).click();
      await failure.filter({ hasText: "401" }).waitFor();
      const refusal = await failure.innerText();
      expect(refusal === "Weryfikacja tokenu nie powiodła się: KSeF API error: 401 Unauthorized", refusal);
    });

    await s.step("the right token is checked, sealed and stored with FA(3)", async () => {
      const wizard = section.getByTestId("ksef-wizard");
      await wizard.getByRole("button", { name: "Wstecz" }).click();
      await wizard.getByRole("textbox").fill(TOKEN);
      await wizard.getByRole("button", { name: "Dalej" }).click();
      await wizard.getByRole("button", { name: "Sprawdź token" }).click();
      await page.getByTestId("toast").filter({ hasText: "KSeF skonfigurowany pomyślnie" }).waitFor();
      await section.getByTestId("ksef-card-nip").filter({ hasText: NIP }).waitFor();
      const [config] = rows(host, "SELECT enabled, nip, environment, schema_version, authentication_method, encrypted_token FROM ksef_config");
      expect(config.enabled === 1 && config.nip === NIP && config.environment === "test" && config.schema_version === "FA(3)", JSON.stringify(config));
      expect(config.encrypted_token.length > 40 && !databaseHolds(host, TOKEN), "the token is stored in clear");
      await accessibilityPass(page, "e-invoicing section, configured");
      await shots.shoot(page, "configured");
    });

    await s.step("an environment change, once confirmed, removes the token and opens the wizard with the tax number", async () => {
      await section.getByRole("button", { name: "Przedprodukcyjne" }).click();
      await page.getByRole("dialog").getByRole("button", { name: "Zmień środowisko" }).click();
      await page.getByTestId("toast").filter({ hasText: "Środowisko zmienione" }).waitFor();
      const wizard = section.getByTestId("ksef-wizard");
      await wizard.waitFor();
      expect((await wizard.getByPlaceholder("0000000000").inputValue()) === NIP, "the wizard does not start from the stored tax number");
      await until(() => rows(host, "SELECT environment, encrypted_token FROM ksef_config")[0]?.environment === "demo", "the new environment");
      expect(rows(host, "SELECT encrypted_token FROM ksef_config")[0].encrypted_token === "", "the old token was kept");
    });
  } finally {
    await browser.close();
    await host.stop();
    await peer.close();
    s.finish(STEPS);
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
