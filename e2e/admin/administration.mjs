// Browser flows of the administration pages: an account and a permission
// profile added on the users page, and a backup taken and restored on the
// settings page, through file dialogs and in the data folder's backups where
// the host has no dialog; each checked on screen and in the database.
import { mkdtempSync, readdirSync, rmSync, writeFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { builtAssetsArgs, expect, expectRefusedField, launchChromium, signIn, startHeadless, suite, until, withDb, screenshots } from "../support/harness.mjs";
import { showSettingsSections } from "../support/harness.mjs";

const s = suite("administration");
const STEPS = 5;
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });

async function main() {
  const outside = mkdtempSync(join(tmpdir(), "quorvane-backups-"));
  const answers = join(outside, "answers.json");
  const backup = join(outside, "farm-backup.db");
  writeFileSync(answers, "[]");
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { env: { QUORVANE_DIALOG_ANSWERS: answers } });
  const browser = await launchChromium();
  const shots = screenshots("administration");
  try {
    const { page } = await signIn(host, browser, { path: "/users" });

    await s.step("an administrator adds an account: a weak password is refused beside its field, nothing is stored and what was typed stays", async () => {
      await page.getByTestId("account-admin").waitFor();
      await page.getByRole("button", { name: "Dodaj użytkownika" }).click();
      const dialog = page.getByRole("dialog");
      const password = dialog.getByLabel("Hasło *", { exact: true });
      await dialog.getByLabel(/Nazwa użytkownika/).fill("Packer");
      for (const [weak, reason] of [["abcd", "co najmniej 10 znaków"], ["abcdefghijkl", "za słabe"]]) {
        await password.fill(weak);
        await dialog.getByRole("button", { name: "Dodaj użytkownika" }).click();
        await dialog.getByRole("alert").filter({ hasText: reason }).waitFor();
        expect((await password.getAttribute("aria-invalid")) === "true", `the password field is not marked for ${weak}`);
        expect(rows(host, "SELECT COUNT(*) AS n FROM users WHERE username = 'packer'")[0].n === 0, `an account with ${weak} was stored`);
      }
      expect((await dialog.getByLabel(/Nazwa użytkownika/).inputValue()) === "Packer", "the typed name was lost");
      await shots.shoot(page, "add-user-refused");
      await password.fill("Pakowanie-2026");
      await dialog.getByRole("button", { name: "Dodaj użytkownika" }).click();
      await page.getByTestId("account-packer").waitFor().catch(async (e) => {
        throw new Error(`${e.message}\n${await page.locator("body").innerText()}`);
      });
      const stored = rows(host, "SELECT username, role, display_name FROM users WHERE username = 'packer'");
      expect(JSON.stringify(stored) === JSON.stringify([{ username: "packer", role: "operator", display_name: "Packer" }]), JSON.stringify(stored));
      await shots.shoot(page, "users-list");
    });

    await s.step("the permissions panel makes a profile with every module at read", async () => {
      await page.getByTestId("account-packer").getByText("packer", { exact: true }).click();
      await page.getByRole("button", { name: "Nowy profil" }).click();
      // A blank name is refused beside the field, the dialog kept, nothing stored.
      const profiles = rows(host, "SELECT COUNT(*) AS n FROM permission_profiles")[0].n;
      await page.getByRole("dialog").getByLabel(/Nazwa profilu/).fill("   ");
      await page.getByRole("dialog").getByRole("button", { name: "Zapisz" }).click();
      await expectRefusedField(page.getByRole("dialog"), "profileName", "Podaj nazwę profilu");
      expect(rows(host, "SELECT COUNT(*) AS n FROM permission_profiles")[0].n === profiles, "a profile was stored");
      await page.getByRole("dialog").getByLabel(/Nazwa profilu/).fill("Pakowanie");
      await page.getByRole("dialog").getByRole("button", { name: "Zapisz" }).click();
      await page.getByRole("button", { name: "Pakowanie 0 przypisanych" }).waitFor();
      const levels = rows(host, "SELECT DISTINCT m.access_level AS level FROM module_permissions m JOIN permission_profiles p ON p.id = m.profile_id WHERE p.name = 'Pakowanie'");
      expect(JSON.stringify(levels) === JSON.stringify([{ level: "read" }]), JSON.stringify(levels));
      await page.keyboard.press("Escape");
    });

    await s.step("the settings page, open and idle, runs no animation: the sections out of view wait still, and a shine stops", async () => {
      await page.goto(`${new URL(host.url).origin}/#/settings`);
      await page.locator(".settings-section").first().waitFor();
      const unseen = page.locator(".settings-section-unseen");
      await until(async () => (await unseen.count()) > 0, "a section below the view waiting for its turn");
      const running = () => page.evaluate(() => document.getAnimations().filter((a) => a.playState === "running").length);
      await until(async () => (await running()) === 0, "no animation running on the idle settings page", 20_000).catch(async (e) => {
        throw new Error(`${e.message}: ${await running()} running, ${await unseen.count()} sections out of view`);
      });
      expect((await unseen.count()) > 0, "the sections out of view were loaded without being scrolled to");
      await shots.shoot(page, "settings-idle");
    });

    await s.step("a backup holds the new account; a restore from it drops what came later", async () => {
      writeFileSync(answers, JSON.stringify([{ kind: "save", path: backup }, { kind: "open", path: backup }]));
      await page.goto(`${new URL(host.url).origin}/#/settings`);
      await showSettingsSections(page);
      await page.getByRole("button", { name: "Utwórz kopię zapasową" }).click();
      await page.getByTestId("toast").filter({ hasText: "Kopia zapasowa została zapisana" }).waitFor();
      expect(existsSync(backup), "no backup file");
      const inBackup = withDb(backup, (db) => db.prepare("SELECT username FROM users ORDER BY username").all().map((r) => r.username), { readonly: true });
      expect(inBackup.join() === "admin,packer", inBackup.join());
      withDb(host.dbPath, (db) => db.prepare("UPDATE users SET display_name = 'Changed later' WHERE username = 'packer'").run());
      await page.getByRole("button", { name: "Przywróć z kopii" }).click();
      await page.getByRole("button", { name: "Przywróć", exact: true }).click();
      await page.getByTestId("toast").filter({ hasText: "Baza danych została przywrócona" }).waitFor();
      await until(() => rows(host, "SELECT display_name FROM users WHERE username = 'packer'")[0]?.display_name === "Packer", "the restored row");
      // The interface starts again on the restored file and stays signed in.
      await page.getByTestId("sign-out").waitFor();
      const kept = readdirSync(join(host.appData, "backups")).filter((name) => name.startsWith("quorvane_before_restore_"));
      expect(kept.length === 1, `the previous database was not kept: ${kept.join()}`);
    });

    await s.step("without a file dialog a backup goes into the backups folder and is restored from its list; every page reloads", async () => {
      const bare = await startHeadless(["--port", "0", ...builtAssetsArgs()]);
      try {
        const { page: settings } = await signIn(bare, browser, { path: "/settings" });
        await showSettingsSections(settings);
        const other = await browser.context.newPage();
        await other.goto(`${new URL(bare.url).origin}/#/users`);
        await other.getByTestId("sign-out").waitFor();
        await other.evaluate(() => (window.__beforeRestore = true));

        await settings.getByRole("button", { name: "Przywróć z kopii" }).click();
        await settings.getByRole("button", { name: "Przywróć", exact: true }).click();
        await settings.getByTestId("toast").filter({ hasText: "Brak okna wyboru pliku w tym trybie: wybierz kopię z listy poniżej." }).waitFor();
        await settings.getByText("W folderze kopii nie ma jeszcze żadnej kopii.").waitFor();

        await settings.getByRole("button", { name: "Utwórz kopię zapasową" }).click();
        const name = `quorvane_backup_${new Date().toISOString().slice(0, 10)}.db`;
        await settings.getByTestId("toast").filter({ hasText: `kopię zapisano w folderze kopii jako ${name}` }).waitFor().catch(async (e) => {
          throw new Error(`${e.message}\n${await settings.getByTestId("toast").allInnerTexts()}\n${bare.errors()}`);
        });
        const saved = join(bare.appData, "backups", name);
        expect(existsSync(saved), "no backup in the backups folder");
        const leftParts = readdirSync(join(bare.appData, "backups")).filter((f) => f.startsWith(`${name}.`) && f.includes(".part"));
        expect(leftParts.length === 0, `the temporary files of the backup are left: ${leftParts.join(", ")}`);
        const row = settings.getByRole("row").filter({ hasText: name });
        await row.waitFor();
        await shots.shoot(settings, "settings-backups-headless");

        withDb(bare.dbPath, (db) => db.prepare("UPDATE users SET display_name = 'After the backup' WHERE username = 'admin'").run());
        await row.getByRole("button", { name: `Przywróć: ${name}` }).click();
        await settings.getByRole("button", { name: "Przywróć", exact: true }).click();
        await settings.getByTestId("toast").filter({ hasText: "Baza danych została przywrócona" }).waitFor();
        await until(() => rows(bare, "SELECT display_name FROM users WHERE username = 'admin'")[0]?.display_name === "admin", "the restored row");
        // The other page started again on the restored database.
        await until(async () => (await other.evaluate(() => window.__beforeRestore === undefined).catch(() => false)), "the other page's reload");
        await settings.getByTestId("sign-out").waitFor();
        // The reloaded page opens at its top: its backup list is further down.
        await showSettingsSections(settings);
        await settings.getByRole("row").filter({ hasText: "quorvane_before_restore_" }).waitFor();
        await other.close();
      } finally {
        await bare.stop();
      }
    });
  } finally {
    await browser.close();
    await host.stop();
    rmSync(outside, { recursive: true, force: true });
    s.finish(STEPS);
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
