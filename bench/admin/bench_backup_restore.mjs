// Times a backup and a restore of a large database through the settings page in
// Chromium (button press to the success notice) and reports the host's peak
// resident memory, which shows that no file bytes cross the bridge.
//
//   QUORVANE_BIN=path/to/quorvane node bench/admin/bench_backup_restore.mjs   (MEGABYTES overrides the size, 500)
import { copyFileSync, existsSync, mkdtempSync, readFileSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { BIN, builtAssetsArgs, launchChromium, root, signIn, startHeadless, withDb } from "../../e2e/support/harness.mjs";

const MEGABYTES = Number(process.env.MEGABYTES || 500);
if (!existsSync(BIN)) {
  console.log(`backup and restore: skipped, no host binary at ${BIN}`);
  process.exit(0);
}

const peakRssMb = (pid) => Number(/VmHWM:\s+(\d+) kB/.exec(readFileSync(`/proc/${pid}/status`, "utf8"))?.[1] ?? 0) / 1024;
const outside = mkdtempSync(join(tmpdir(), "quorvane-bench-backup-"));
const answers = join(outside, "answers.json");
const backup = join(outside, "big-backup.db");
writeFileSync(answers, "[]");
const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { env: { QUORVANE_DIALOG_ANSWERS: answers } });
const browser = await launchChromium();
try {
  const { page, user } = await signIn(host, browser, { path: "/settings" });
  // One megabyte a row, written beside the running host (into its log, as real use would), into
  // a table of the application's own (a restore refuses tables it does not make).
  withDb(host.dbPath, (db) => {
    db.exec(readFileSync(join(root, "migrations/runtime/notes.sql"), "utf8"));
    const add = db.prepare("INSERT INTO notes (id, user_id, content) VALUES (?, ?, randomblob(1048576))");
    db.transaction(() => {
      for (let i = 0; i < MEGABYTES; i++) add.run(`bench-${i}`, user.id);
    })();
  });
  const before = peakRssMb(host.child.pid);
  writeFileSync(answers, JSON.stringify([{ kind: "save", path: backup }, { kind: "open", path: backup }]));

  let t0 = Date.now();
  await page.getByRole("button", { name: "Utwórz kopię zapasową" }).click();
  await page.getByTestId("toast").filter({ hasText: "Kopia zapasowa została zapisana" }).waitFor({ timeout: 600_000 });
  const backupSeconds = (Date.now() - t0) / 1000;
  const afterBackup = peakRssMb(host.child.pid);

  await page.getByRole("button", { name: "Przywróć z kopii" }).click();
  t0 = Date.now();
  await page.getByRole("button", { name: "Przywróć", exact: true }).click();
  await page.getByTestId("toast").filter({ hasText: "Baza danych została przywrócona" }).waitFor({ timeout: 600_000 });
  const restoreSeconds = (Date.now() - t0) / 1000;
  const afterRestore = peakRssMb(host.child.pid);

  const size = statSync(backup).size / 1048576;
  console.log(`database ${size.toFixed(0)} MB`);
  console.log(`backup: ${backupSeconds.toFixed(2)} s`);
  console.log(`restore: ${restoreSeconds.toFixed(2)} s`);
  console.log(`host peak RSS: ${before.toFixed(0)} MB before, ${afterBackup.toFixed(0)} MB after the backup, ${afterRestore.toFixed(0)} MB after the restore`);
  // The anchor is a plain copy of the same file: what any backup must at least cost here.
  t0 = Date.now();
  copyFileSync(backup, join(outside, "plain-copy.db"));
  const copySeconds = (Date.now() - t0) / 1000;
  console.log(`figure | backup of a ${size.toFixed(0)} MB database (checked, renamed into place) | ${backupSeconds.toFixed(2)} s | plain file copy ${copySeconds.toFixed(2)} s | ${(backupSeconds / copySeconds).toFixed(1)}x | none (measured)`);
  console.log(`figure | restore of a ${size.toFixed(0)} MB database (copy, integrity and schema check, swap) | ${restoreSeconds.toFixed(2)} s | plain file copy ${copySeconds.toFixed(2)} s | ${(restoreSeconds / copySeconds).toFixed(1)}x | none (measured)`);
  console.log(`figure | host peak RSS over backup and restore of ${size.toFixed(0)} MB | ${afterRestore.toFixed(0)} MB | before ${before.toFixed(0)} MB | +${(afterRestore - before).toFixed(0)} MB | no file bytes held`);
} finally {
  await browser.close();
  await host.stop();
  rmSync(outside, { recursive: true, force: true });
}
