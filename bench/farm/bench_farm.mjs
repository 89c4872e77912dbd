// Opens every page of a big farm in Debian's Chromium as a user does and
// prints what the user waits for: from the sidebar click to the first rows
// (revisits, median), one keystroke in the page's search box until the list
// shows its result (median of as many tries), a click on a text column's header
// until the list shows that order, and the bytes the page load carried across
// the bridge.
// The farm is written straight into SQLite while the host is stopped, after
// one start made the schema. Printed, not asserted.
//
//   QUORVANE_BIN=path/to/quorvane node bench/farm/bench_farm.mjs   (build the interface first)
//   FARM_ROWS (100,000) sizes the big tables, FARM_TELEMETRY (1,000,000) the printer samples; FARM_VISITS (3) the timed revisits;
//   FARM_PAGES (all) a comma list of routes to time; FARM_BIG (all) the big tables sized by FARM_ROWS (jobs, orders, productionOrders,
//   documents, sales, contacts; the others hold 10,000); FARM_CALLS=1 lists each page's heaviest bridge calls (of a visit and of a word's last key); FARM_ASSETS an interface build to serve
//   instead of interface/dist (to time an earlier build against the same host).
import { existsSync } from "node:fs";
import { availableParallelism, loadavg } from "node:os";
import { BIN, builtAssetsArgs, launchChromium, signIn, startHeadless, tempHome, withDb } from "../../e2e/support/harness.mjs";
import { pageRoutes } from "./routes.mjs";
import { installBridgeCounter } from "./pageProbe.mjs";
import { markNext, settle, visit } from "./pageVisits.mjs";
import { startRateService, useRateService } from "./rateService.mjs";
import { farmSizes, seedFarm } from "./seedFarm.mjs";

const ROWS = Number(process.env.FARM_ROWS || 100_000);
const TELEMETRY = Number(process.env.FARM_TELEMETRY || 1_000_000);
const VIP_CONTACTS = Number(process.env.FARM_VIP_CONTACTS || 0);
const VISITS = Number(process.env.FARM_VISITS || 3);
const WANTED = process.env.FARM_PAGES ? process.env.FARM_PAGES.split(",") : null;
const CALLS = Boolean(process.env.FARM_CALLS);
// Where the page is left between two timed visits: a small page of its own (another for itself).
const BOUNCES = ["/users", "/workflows"];
const ASSETS = process.env.FARM_ASSETS ? ["--assets-dir", process.env.FARM_ASSETS] : builtAssetsArgs();
const SEARCH_SELECTOR = "input[type=search], input[role=searchbox], input.search-input, input[placeholder^='Szukaj'], input[aria-label^='Szukaj']";

if (!existsSync(BIN)) {
  console.log(`farm pages: skipped, no host binary at ${BIN}`);
  process.exit(0);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const kb = (bytes) => (bytes >= 1024 * 1024 ? `${(bytes / 1048576).toFixed(1)} MB` : `${Math.round(bytes / 1024)} KB`);

const searchBox = (page) => page.locator(`.module-content ${SEARCH_SELECTOR.split(", ").join(", .module-content ")}`).first();

/**
 * One keystroke in the page's search box after `before` was typed, timed until the page is quiet
 * again; null when it has none. The rare word ("zz" then "z") matches nothing the farm holds.
 */
async function keystroke(page, before = "", key = "1") {
  const search = searchBox(page);
  if (!(await search.count()) || !(await search.isVisible())) return null;
  await search.click();
  await search.fill(before);
  // The cleared (or refilled) box reloads the list: that settles before the timed key.
  await settle(page);
  if (CALLS) await page.evaluate(() => window.__farmProbe.calls.clear());
  await markNext(page, "keydown", "key");
  await search.press(key);
  return settle(page, { mark: "key", quietMs: 700 });
}

// Words a page's users type, besides one letter: a job number's digits on the print jobs.
const PAGE_WORDS = { "/print-jobs": [["424", "2"]] };

/**
 * The payment dialog's invoice search on the finance page: the last key of a text that no
 * open invoice holds ("zz" then "z"), timed until the choice is quiet again.
 */
async function paymentDialogSearch(page) {
  // From another page: a click on the entry of the page already shown changes nothing, and its
  // content would stay marked as the page before, never settling.
  await visit(page, BOUNCES[0]);
  await visit(page, "/finance");
  await page.getByRole("button", { name: "Zarejestruj płatność" }).first().click();
  const box = page.getByRole("searchbox", { name: "Faktura: Szukaj" });
  await box.waitFor();
  const tries = [];
  for (let i = 0; i < VISITS; i++) {
    await box.fill("zz");
    await settle(page);
    await markNext(page, "keydown", "key");
    await box.press("z");
    tries.push(await settle(page, { mark: "key", quietMs: 700 }));
  }
  await page.keyboard.press("Escape");
  return Math.round(median(tries.map((k) => k.settledMs)));
}

// A text column of each page whose table sorts in SQL, by its Polish header: a click sorts the whole list in the language's order.
const TEXT_SORTS = {
  "/print-jobs": "Model", "/production-orders": "Model", "/orders": "Klient", "/shipping": "Klient", "/sales": "Klient",
  "/filaments": "Nazwa", "/price-catalog": "Nazwa", "/contacts": "Firma",
};

/** A click on the page's text column header (the search box emptied first), timed until the list shows the new order. */
async function sortClick(page, header) {
  const search = searchBox(page);
  if ((await search.count()) && (await search.inputValue()) !== "") {
    await search.fill("");
    await settle(page);
  }
  await markNext(page, "click", "sort");
  await page.locator(".module-content").getByRole("columnheader", { name: header, exact: true }).first().click();
  return settle(page, { mark: "sort", quietMs: 700 });
}

/** The last visit's bridge calls, the heaviest first: bytes both ways, time to the reply, start of the call's text. */
async function printCalls(page, path) {
  const calls = await page.evaluate(() => [...window.__farmProbe.calls.values()]);
  calls.sort((a, b) => b.sentBytes + b.replyBytes - (a.sentBytes + a.replyBytes));
  console.log(`  ${path}: ${calls.length} calls`);
  for (const c of calls.slice(0, 15)) {
    const text = c.text.replace(/\s+/g, " ").replace(/^\{"id":\d+,/, "");
    console.log(`    ${String(c.sentBytes + c.replyBytes).padStart(8)} B ${(c.ms === null ? "-" : `${Math.round(c.ms)} ms`).padStart(8)}  ${text.slice(0, 130)}`);
  }
}

const home = tempHome("quorvane-bench-farm-");
const browser = await launchChromium();
const rates = await startRateService();
let host;
try {
  // One start makes the schema and the account; the farm goes in while the host is stopped.
  host = await startHeadless(["--port", "0", ...ASSETS], { home });
  const { user } = await signIn(host, browser);
  await host.stop();
  host = null;
  const sizes = farmSizes(ROWS, TELEMETRY, ROWS, VIP_CONTACTS);
  // The pages timed may need only some big tables at FARM_ROWS (a million rows of each takes long to write): the others keep 10,000.
  if (process.env.FARM_BIG) {
    const big = process.env.FARM_BIG.split(",");
    for (const name of ["jobs", "orders", "productionOrders", "documents", "sales", "contacts"]) if (!big.includes(name)) sizes[name] = Math.min(sizes[name], 10_000);
  }
  const took = withDb(`${home.home}/.local/share/com.quorvane.desktop/quorvane.db`, (db) => {
    useRateService(db, rates.baseUrl);
    return seedFarm(db, user.id, sizes);
  });
  const seconds = Object.values(took).reduce((a, b) => a + b, 0);
  console.log(`farm: ${sizes.printers} printers, ${sizes.filaments.toLocaleString("en")} filaments and models, ${ROWS.toLocaleString("en")} print jobs, orders, production orders, documents, sales and contacts, ${sizes.telemetry.toLocaleString("en")} telemetry samples; seeded in ${seconds.toFixed(1)} s (${Object.entries(took).map(([name, s]) => `${name} ${s.toFixed(1)}`).join(", ")})`);

  host = await startHeadless(["--port", "0", ...ASSETS], { home });
  await browser.context.addInitScript(installBridgeCounter);
  const { page } = await signIn(host, browser);
  page.setDefaultTimeout(120_000);
  // Signed in, "/" is the launcher; once a tile has led into the module area, the
  // sidebar's first entry ("/") opens the dashboard, as it does for a user.
  await page.locator(".system-tile").first().click();
  await page.locator(".module-tile:not([data-module=dashboard])").first().click();
  await page.locator(".module-content").waitFor();
  const routes = pageRoutes.filter((r) => r !== "/wizard" && (!WANTED || WANTED.includes(r)));
  // The machine is shared: how busy it was belongs beside the times.
  console.log(`load average ${loadavg().map((l) => l.toFixed(1)).join(", ")} on ${availableParallelism()} processors`);
  console.log(`${"page".padEnd(22)} ${"first rows".padStart(10)} ${"settled".padStart(9)} ${"keystroke".padStart(10)} ${"bytes".padStart(9)} ${"key bytes".padStart(9)} ${"rare".padStart(6)}  (ms, median of ${VISITS} revisits and keystrokes)`);
  for (const path of routes) {
    const bounce = BOUNCES.find((b) => b !== path);
    await visit(page, bounce);
    const first = await visit(page, path);
    const timed = [];
    for (let i = 0; i < VISITS; i++) {
      await visit(page, bounce);
      await page.evaluate(() => window.__farmProbe.calls.clear());
      timed.push(await visit(page, path));
    }
    if (CALLS) await printCalls(page, path);
    const keys = [];
    for (let i = 0; i < VISITS; i++) keys.push(await keystroke(page).catch((e) => ({ error: e.message })));
    const rare = [];
    if (keys.some((k) => k && !k.error)) for (let i = 0; i < VISITS; i++) rare.push(await keystroke(page, "zz", "z").catch((e) => ({ error: e.message })));
    const timedKeys = keys.filter((k) => k && !k.error);
    const key = timedKeys.length ? { settledMs: median(timedKeys.map((k) => k.settledMs)), bytes: median(timedKeys.map((k) => k.bytes)) } : keys[0];
    const timedRare = rare.filter((k) => k && !k.error);
    const rareMs = timedRare.length ? Math.round(median(timedRare.map((k) => k.settledMs))) : null;
    // One letter that few texts hold (no trigram narrows it), and the page's own words: each key after what came before it.
    const words = keys.some((k) => k && !k.error) ? [["", "q"], ...(PAGE_WORDS[path] ?? [])] : [];
    const wordMs = [];
    for (const [before, key] of words) {
      const tries = [];
      for (let i = 0; i < VISITS; i++) tries.push(await keystroke(page, before, key).catch((e) => ({ error: e.message })));
      const timedTries = tries.filter((k) => k && !k.error);
      wordMs.push([`${before}${key}`, timedTries.length ? Math.round(median(timedTries.map((k) => k.settledMs))) : null, tries[0]?.error]);
      if (CALLS) await printCalls(page, `${path} "${before}${key}", its last key`);
    }
    const rows = median(timed.map((v) => v.firstRowsMs));
    const settled = median(timed.map((v) => v.settledMs));
    const bytes = median(timed.map((v) => v.bytes));
    const keyMs = key && !key.error ? Math.round(key.settledMs) : null;
    if (process.env.FARM_DEBUG) console.log(JSON.stringify({ path, first, timed, key, rare }));
    const flags = [first.viaSidebar ? "" : "no sidebar entry", timed.some((v) => v.timedOut) ? "did not settle in 60 s" : "", key?.error ? `search: ${key.error.split("\n")[0]}` : ""].filter(Boolean);
    console.log(`${path.padEnd(22)} ${String(Math.round(rows)).padStart(10)} ${String(Math.round(settled)).padStart(9)} ${(keyMs === null ? "-" : String(keyMs)).padStart(10)} ${kb(bytes).padStart(9)} ${(key && !key.error ? kb(key.bytes) : "-").padStart(9)} ${(rareMs === null ? "-" : String(rareMs)).padStart(6)}  first visit ${Math.round(first.firstRowsMs)} ms${flags.length ? `; ${flags.join("; ")}` : ""}`);
    console.log(`figure | farm page ${path}, ${ROWS.toLocaleString("en")} rows: first rows, keystroke, bytes per load | ${Math.round(rows)} ms, ${keyMs === null ? "no search" : `${keyMs} ms`}, ${kb(bytes)} | settled ${Math.round(settled)} ms${rareMs === null ? "" : `, rare word keystroke ${rareMs} ms`} | ${(bytes / 262144).toFixed(2)} of 256 KB | <= 300 ms, <= 100 ms, <= 256 KB`);
    for (const [word, ms, error] of wordMs) {
      console.log(`${"".padEnd(22)} the key that makes "${word}": ${ms === null ? `not timed: ${String(error).split("\n")[0]}` : `${ms} ms`} (median of ${VISITS})`);
      if (ms !== null) console.log(`figure | farm word ${path} "${word}", ${ROWS.toLocaleString("en")} rows: its last key | ${ms} ms | <= 100 ms at 100,000 rows, <= 300 ms at 1,000,000`);
    }
    if (TEXT_SORTS[path]) {
      // Ascending, descending, ascending: each a new order of the whole list.
      const sorts = [];
      for (let i = 0; i < VISITS; i++) sorts.push(await sortClick(page, TEXT_SORTS[path]).catch((e) => ({ error: e.message })));
      const timedSorts = sorts.filter((t) => !t.error);
      const sortMs = timedSorts.length ? Math.round(median(timedSorts.map((t) => t.settledMs))) : null;
      // Clicks alternate ascending, descending: each direction's own clicks too, in their order.
      const byDirection = (odd) => {
        const ms = sorts.filter((t, i) => i % 2 === odd && !t.error).map((t) => Math.round(t.settledMs));
        return ms.length ? `${ms.join(", ")} ms` : "-";
      };
      const sortNote = sortMs === null ? `not timed: ${sorts[0].error.split("\n")[0]}`
        : `${sortMs} ms, ${kb(median(timedSorts.map((t) => t.bytes)))}; ascending ${byDirection(0)}, descending ${byDirection(1)}`;
      console.log(`${"".padEnd(22)} sorted by ${TEXT_SORTS[path]}: ${sortNote} (median of ${VISITS} clicks)`);
      if (sortMs !== null) console.log(`figure | farm sort ${path} by a text column (${TEXT_SORTS[path]}), ${ROWS.toLocaleString("en")} rows | ${sortMs} ms | <= 300 ms`);
    }
  }
  if (!WANTED || WANTED.includes("/finance")) {
    const ms = await paymentDialogSearch(page).catch((e) => `not timed: ${e.message.split("\n")[0]}`);
    console.log(`payment dialog: the last key of an invoice search that finds nothing: ${typeof ms === "number" ? `${ms} ms` : ms}`);
    if (typeof ms === "number") console.log(`figure | farm payment dialog invoice search matching nothing, ${ROWS.toLocaleString("en")} documents | ${ms} ms | <= 100 ms at 100,000 rows, <= 300 ms at 1,000,000`);
  }
  console.log(`load average ${loadavg().map((l) => l.toFixed(1)).join(", ")} at the end`);
} finally {
  await browser.close();
  await rates.close();
  await host?.stop().catch(() => undefined);
  home.remove();
}
