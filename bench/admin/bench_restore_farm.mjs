// Times the restore of a big farm's backup through the settings page in Chromium (button press
// to the success notice): besides the copy and the checks, a restore makes the text indexes of
// orders, sales, shipping labels and contacts again from their rows.
//
//   QUORVANE_BIN=path/to/quorvane node bench/admin/bench_restore_farm.mjs   (ROWS overrides the farm's size, 100,000)
import { copyFileSync, existsSync, mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { BIN, builtAssetsArgs, launchChromium, signIn, startHeadless, tempHome, withDb } from "../../e2e/support/harness.mjs";
import { farmSizes, seedFarm } from "../farm/seedFarm.mjs";

const ROWS = Number(process.env.ROWS || 100_000);
if (!existsSync(BIN)) {
  console.log(`restore of a farm: skipped, no host binary at ${BIN}`);
  process.exit(0);
}

const home = tempHome("quorvane-bench-restore-farm-");
const outside = mkdtempSync(join(tmpdir(), "quorvane-bench-restore-farm-"));
const answers = join(outside, "answers.json");
const backup = join(outside, "farm-backup.db");
writeFileSync(answers, "[]");
const env = { QUORVANE_DIALOG_ANSWERS: answers };
const browser = await launchChromium();
let host;
try {
  // One start makes the schema and the account; the farm goes in while the host is stopped.
  host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { home, env });
  const { user } = await signIn(host, browser);
  await host.stop();
  host = null;
  withDb(`${home.home}/.local/share/com.quorvane.desktop/quorvane.db`, (db) => seedFarm(db, user.id, farmSizes(ROWS, 0)));
  host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { home, env });
  const { page } = await signIn(host, browser, { path: "/settings" });
  writeFileSync(answers, JSON.stringify([{ kind: "save", path: backup }, { kind: "open", path: backup }]));
  await page.getByRole("button", { name: "Utwórz kopię zapasową" }).click();
  await page.getByTestId("toast").filter({ hasText: "Kopia zapasowa została zapisana" }).waitFor({ timeout: 600_000 });

  await page.getByRole("button", { name: "Przywróć z kopii" }).click();
  const t0 = Date.now();
  await page.getByRole("button", { name: "Przywróć", exact: true }).click();
  await page.getByTestId("toast").filter({ hasText: "Baza danych została przywrócona" }).waitFor({ timeout: 600_000 });
  const restoreSeconds = (Date.now() - t0) / 1000;

  const size = statSync(backup).size / 1048576;
  const t1 = Date.now();
  copyFileSync(backup, join(outside, "plain-copy.db"));
  const copySeconds = (Date.now() - t1) / 1000;
  console.log(`figure | restore of a farm of ${ROWS.toLocaleString("en")} orders, sales and contacts (${size.toFixed(0)} MB; checks, text indexes made again, swap) | ${restoreSeconds.toFixed(2)} s | plain file copy ${copySeconds.toFixed(2)} s | ${(restoreSeconds / copySeconds).toFixed(1)}x | none (measured)`);
} finally {
  await browser.close();
  await host?.stop();
  rmSync(outside, { recursive: true, force: true });
  home.remove();
}
