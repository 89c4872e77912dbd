// Peak memory of the host and of the page (Chromium's renderer) while a user stores a
// 200 MB STL file with a new model on the models page, then opens its 3D preview.
// The figures are the processes' own peak resident sizes (VmHWM) against their sizes
// just before the file is picked. Printed, not asserted.
//
//   QUORVANE_BIN=path/to/quorvane node bench/stock/bench_large_stl.mjs   (build the interface first)
import { closeSync, mkdtempSync, openSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync, writeSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { builtAssetsArgs, launchChromium, signIn, startHeadless, until, withDb } from "../../e2e/support/harness.mjs";

const BYTES = Number(process.env.BENCH_STL_MB || 200) * 1e6;
const MB = 1024 * 1024;

/** A binary STL of about `bytes` bytes: one small triangle repeated, written in slices. */
function writeStl(path, bytes) {
  const triangles = Math.floor((bytes - 84) / 50);
  const fd = openSync(path, "w");
  try {
    const head = Buffer.alloc(84);
    head.writeUInt32LE(triangles, 80);
    writeSync(fd, head);
    const perSlice = 100_000;
    const slice = Buffer.alloc(perSlice * 50);
    for (let i = 0; i < perSlice; i++) {
      const at = i * 50 + 12;
      [[0, 0, 0], [1, 0, 0], [0, 1, i % 10]].forEach((c, k) => c.forEach((v, axis) => slice.writeFloatLE(v, at + k * 12 + axis * 4)));
    }
    for (let left = triangles; left > 0; left -= perSlice) writeSync(fd, slice, 0, Math.min(left, perSlice) * 50);
  } finally {
    closeSync(fd);
  }
}

const status = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/status`, "utf8");
  } catch {
    return "";
  }
};
const kib = (pid, field) => Number(new RegExp(`^${field}:\\s+(\\d+) kB`, "m").exec(status(pid))?.[1] ?? 0);
const parentOf = (pid) => Number(/^PPid:\s+(\d+)/m.exec(status(pid))?.[1] ?? 0);
const cmdline = (pid) => {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, "utf8").split("\0");
  } catch {
    return [];
  }
};

/** The renderer processes of the Chromium this script started (its descendants, not other runs'). */
function renderers() {
  const all = readdirSync("/proc").filter((d) => /^\d+$/.test(d)).map(Number);
  const mine = (pid) => {
    for (let p = pid, hops = 0; p > 1 && hops < 10; p = parentOf(p), hops++) if (p === process.pid) return true;
    return false;
  };
  // Chromium rewrites its helpers' command lines into one text: look for the switch inside it.
  return all.filter((pid) => cmdline(pid).join(" ").includes("--type=renderer") && mine(pid));
}

const work = mkdtempSync(join(tmpdir(), "quorvane-bench-stl-"));
const stl = join(work, "big-part.stl");
writeStl(stl, BYTES);
const answers = join(work, "dialog-answers.json");
writeFileSync(answers, JSON.stringify([{ kind: "open", path: stl }]));

const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { env: { QUORVANE_DIALOG_ANSWERS: answers } });
const browser = await launchChromium();
try {
  const { page, user } = await signIn(host, browser, { path: "/models" });
  await page.getByTestId("model-library").waitFor();
  const pages = renderers();
  const before = { host: kib(host.child.pid, "VmRSS"), page: Math.max(...pages.map((p) => kib(p, "VmRSS"))) };
  const hwmBefore = { host: kib(host.child.pid, "VmHWM"), page: Math.max(...pages.map((p) => kib(p, "VmHWM"))) };

  const t0 = Date.now();
  const dialog = page.getByRole("dialog");
  await page.getByRole("button", { name: "Dodaj model" }).click();
  await dialog.locator("input[name=name]").fill("Big part");
  await dialog.getByRole("button", { name: "Wgraj STL" }).click();
  await dialog.getByTestId("stl-filename").filter({ hasText: "big-part.stl" }).waitFor({ timeout: 300_000 });
  await dialog.getByRole("button", { name: "Zapisz", exact: true }).click();
  await page.locator(".model-card").filter({ hasText: "Big part" }).waitFor();
  const stored = withDb(host.dbPath, (db) => db.prepare("SELECT stl_path FROM models WHERE user_id = ?").get(user.id), { readonly: true });
  const storedBytes = statSync(join(host.appData, stored.stl_path)).size;
  const importMs = Date.now() - t0;
  const afterImport = { host: kib(host.child.pid, "VmHWM"), page: Math.max(...renderers().map((p) => kib(p, "VmHWM"))) };

  // The 3D preview of a file past the preview bound says so instead of loading it.
  await page.locator(".model-card").filter({ hasText: "Big part" }).getByRole("button", { name: /Podgląd 3D/ }).click();
  await until(async () => (await dialog.getByRole("status").count()) > 0, "the preview's size notice", 60_000);
  const afterPreview = { host: kib(host.child.pid, "VmHWM"), page: Math.max(...renderers().map((p) => kib(p, "VmHWM"))) };

  const mb = (k) => (k / 1024).toFixed(0);
  console.log(`large STL: ${(BYTES / 1e6).toFixed(0)} MB file stored as ${(storedBytes / MB).toFixed(1)} MiB in ${(importMs / 1000).toFixed(2)} s`);
  console.log(`  host RSS before ${mb(before.host)} MB (peak so far ${mb(hwmBefore.host)} MB), peak after the import ${mb(afterImport.host)} MB, after the preview ${mb(afterPreview.host)} MB`);
  console.log(`  page RSS before ${mb(before.page)} MB (peak so far ${mb(hwmBefore.page)} MB), peak after the import ${mb(afterImport.page)} MB, after the preview ${mb(afterPreview.page)} MB`);
  const share = (peak, base) => `+${(((peak - base) * 1024) / BYTES * 100).toFixed(1)} % of the file`;
  console.log(`figure | host peak RSS storing a ${(BYTES / 1e6).toFixed(0)} MB STL | ${mb(afterImport.host)} MB | ${mb(before.host)} MB before | ${share(afterImport.host, Math.max(before.host, hwmBefore.host))} | far below the file's size`);
  console.log(`figure | page peak RSS storing a ${(BYTES / 1e6).toFixed(0)} MB STL | ${mb(afterImport.page)} MB | ${mb(before.page)} MB before | ${share(afterImport.page, Math.max(before.page, hwmBefore.page))} | far below the file's size`);
} finally {
  await browser.close();
  await host.stop();
  rmSync(work, { recursive: true, force: true });
}
