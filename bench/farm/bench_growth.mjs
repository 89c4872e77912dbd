// What grows with the farm's customers, timed in Debian's Chromium as a user meets it:
// the first page after a sign-in with the customer scoring due and without it (and the
// host's memory while it scores), the order form's contact picker as it opens and as
// one types, and the first visits of the heaviest pages with the script they fetch.
// The farm is written as bench_farm.mjs writes it. Printed, not asserted.
//
//   QUORVANE_BIN=path/to/quorvane node bench/farm/bench_growth.mjs   (build the interface first)
//   FARM_CONTACTS (100,000) the contacts, FARM_ROWS (10,000) the other big tables, FARM_VISITS (3) the timed repeats,
//   FARM_ASSETS an interface build to serve instead of interface/dist.
import { existsSync, readFileSync } from "node:fs";
import { availableParallelism, loadavg } from "node:os";
import { BIN, builtAssetsArgs, launchChromium, signIn, startHeadless, tempHome, withDb } from "../../e2e/support/harness.mjs";
import { installBridgeCounter } from "./pageProbe.mjs";
import { markNext, settle, visit } from "./pageVisits.mjs";
import { startRateService, useRateService } from "./rateService.mjs";
import { farmSizes, seedFarm } from "./seedFarm.mjs";

const CONTACTS = Number(process.env.FARM_CONTACTS || 100_000);
const ROWS = Number(process.env.FARM_ROWS || 10_000);
const VISITS = Number(process.env.FARM_VISITS || 3);
const FIRST_VISITS = ["/print-jobs", "/settings", "/wizard", "/documents", "/analytics", "/finance"];
// Another interface build to serve instead of interface/dist (an earlier one, to time before and after).
const ASSETS = process.env.FARM_ASSETS ? ["--assets-dir", process.env.FARM_ASSETS] : builtAssetsArgs();

if (!existsSync(BIN)) {
  console.log(`farm growth: skipped, no host binary at ${BIN}`);
  process.exit(0);
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const kb = (bytes) => `${Math.round(bytes / 1024)} KB`;
const load = () => loadavg().map((l) => l.toFixed(1)).join(", ");
const size = CONTACTS.toLocaleString("en");

/** The host's resident memory now, in MiB. */
function rssMiB(pid) {
  const line = readFileSync(`/proc/${pid}/status`, "utf8").split("\n").find((l) => l.startsWith("VmRSS:"));
  return Number(line.split(/\s+/)[1]) / 1024;
}

/** Script bytes the page fetched since `since` and before `until` (performance.now() times). */
const scriptBytesSince = (page, since, until = null) =>
  page.evaluate(({ since, until }) => performance.getEntriesByType("resource")
    .filter((e) => e.startTime >= since && (until === null || e.responseEnd <= until) && /\.m?js(\?|$)/.test(e.name))
    .reduce((sum, e) => sum + (e.decodedBodySize || e.encodedBodySize || e.transferSize || 0), 0), { since, until });

/** Runs in the page before its scripts: notes the first frame that draws the first-run form, from the navigation's start. */
function watchForFirstRunForm() {
  const observer = new MutationObserver(() => {
    if (!document.querySelector("form.first-time-setup")) return;
    observer.disconnect();
    requestAnimationFrame((frameAt) => {
      window.__firstRunFormAt = frameAt;
      console.debug("quorvane-bench: first-run form drawn");
    });
  });
  observer.observe(document, { subtree: true, childList: true });
}

// The customer scoring's bridge calls: its batches' statements and their transactions' BEGIN and
// COMMIT (nothing else opens one meanwhile).
const SCORING_CALLS = /WITH picked AS MATERIALIZED|AS size, MAX\(rid\)|BEGIN TRANSACTION|"query":"COMMIT"|customer_scores|scoring_config/;

/**
 * Like `settle` from the moment `markNext` noted under `mark`, but the scoring's calls running in
 * the background neither keep the page unsettled nor count as its activity: the time until the
 * page's own calls since then are answered and nothing changed for `quietMs`.
 */
function settleBesideScoring(page, mark, quietMs = 400) {
  return page.evaluate(async ({ mark, quietMs, scoring }) => {
    const probe = window.__farmProbe;
    const t0 = probe.marks[mark].at;
    const background = new RegExp(scoring);
    return new Promise((resolve) => {
      const frame = (now) => {
        const own = [...probe.calls.values()].filter((c) => c.at >= t0 && !background.test(c.text));
        const waiting = own.some((c) => c.ms === null);
        const last = Math.max(t0, probe.lastMutationAt, ...own.filter((c) => c.ms !== null).map((c) => c.at + c.ms));
        if ((!waiting && now - last >= quietMs) || now - t0 > 60_000) resolve(last - t0);
        else requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
    });
  }, { mark, quietMs, scoring: SCORING_CALLS.source });
}

/**
 * The bridge calls of the customer scoring the page sent since the last look, and their bytes both ways.
 */
async function scoringTraffic(page) {
  return page.evaluate((source) => {
    const scoring = new RegExp(source);
    const probe = window.__farmProbe;
    const since = probe.scoringSeen ?? 0;
    let calls = 0;
    let bytes = 0;
    for (const call of probe.calls.values()) {
      if (call.at <= since || !scoring.test(call.text)) continue;
      calls += 1;
      bytes += call.sentBytes + call.replyBytes;
    }
    probe.scoringSeen = performance.now();
    return { calls, bytes };
  }, SCORING_CALLS.source);
}

async function signOutAndIn(page, user) {
  await page.getByTestId("sign-out").click();
  await page.getByRole("button", { name: `${user.username} (${user.role})`, exact: true }).click();
  await page.locator("form input[type=password]").fill(user.password);
  await page.locator("form button[type=submit]").click();
  await page.getByTestId("sign-out").waitFor();
}

const home = tempHome("quorvane-bench-growth-");
const browser = await launchChromium();
const rates = await startRateService();
let host;
try {
  // The first start: the first-run form, timed from the address to the form with its script. The
  // page is made before the host starts, so that the address is asked for as soon as the host
  // prints it, and the wait from the host's start is printed beside it.
  const first = await browser.context.newPage();
  await first.addInitScript(watchForFirstRunForm);
  host = await startHeadless(["--port", "0", ...ASSETS], { home });
  // Heard from the page's console: a locator would put its own script and polling into the page
  // while the form is being drawn, on the same cores.
  const drawn = first.waitForEvent("console", { predicate: (m) => m.text() === "quorvane-bench: first-run form drawn", timeout: 120_000 });
  await first.goto(host.url, { waitUntil: "commit" });
  await drawn;
  // Timed in the page, to the frame that drew the form; its script is what arrived before that frame
  // (the signed-in shell, fetched once the form is drawn, is not part of the wait).
  const { formAt, origin } = await first.evaluate(() => ({ formAt: window.__firstRunFormAt, origin: performance.timeOrigin }));
  const firstRunMs = Math.round(formAt);
  const firstRunFromStartMs = Math.round(origin + formAt - host.started);
  const firstRunScript = await scriptBytesSince(first, 0, formAt);
  await first.close();
  const { user } = await signIn(host, browser);
  await host.stop();
  host = null;
  const sizes = farmSizes(ROWS, 10_000, CONTACTS);
  const took = withDb(`${home.home}/.local/share/com.quorvane.desktop/quorvane.db`, (db) => {
    useRateService(db, rates.baseUrl);
    return seedFarm(db, user.id, sizes);
  });
  console.log(`farm: ${size} contacts with ${ROWS.toLocaleString("en")} orders, jobs, documents and sales; seeded in ${Object.values(took).reduce((a, b) => a + b, 0).toFixed(1)} s`);
  console.log(`load average ${load()} on ${availableParallelism()} processors`);
  console.log(`figure | first-run form, first visit | ${firstRunMs} ms (${firstRunFromStartMs} ms from the host's start), ${kb(firstRunScript)} of script | <= 300 ms`);

  host = await startHeadless(["--port", "0", ...ASSETS], { home });
  await browser.context.addInitScript(installBridgeCounter);
  const { page } = await signIn(host, browser);
  page.setDefaultTimeout(300_000);
  const signedIn = { ...user, username: "admin", role: "admin" };
  const scoringDue = (due) => withDb(host.dbPath, (db) => {
    const at = new Date(Date.now() - (due ? 8 : 0) * 86_400_000).toISOString();
    db.transaction(() => {
      db.prepare("DELETE FROM scoring_config WHERE user_id = ?").run(user.id);
      db.prepare("INSERT INTO scoring_config (id, user_id, last_recalculated_at) VALUES ('bench', ?, ?)").run(user.id, at);
    })();
  });
  const scored = () => withDb(host.dbPath, (db) => db.prepare("SELECT last_recalculated_at AS at FROM scoring_config WHERE user_id = ?").get(user.id)?.at, { readonly: true });

  // The first page after a sign-in: the contacts list, its module (and the orders' one) loaded once before.
  scoringDue(false);
  await visit(page, "/orders");
  await page.evaluate(() => (location.hash = "#/contacts"));
  await page.locator(".sales-page tbody tr td").first().waitFor();
  const afterSignIn = async (due) => {
    const times = [];
    for (let i = 0; i < VISITS; i++) {
      scoringDue(due);
      const before = scored();
      const baseline = rssMiB(host.child.pid);
      let peak = baseline;
      const sampler = setInterval(() => (peak = Math.max(peak, rssMiB(host.child.pid))), 50);
      const started = Date.now();
      await signOutAndIn(page, signedIn);
      // Straight from the start page to the contacts, timed until their rows are drawn.
      const shownAt = Date.now();
      await page.evaluate(() => (location.hash = "#/contacts"));
      await page.locator(".sales-page tbody tr td").first().waitFor();
      times.push(Date.now() - shownAt);
      // While the scoring runs (or, without it, at the same moment): a keystroke in the contacts'
      // search box and a visit of the orders through the sidebar, each timed until the page's own
      // calls are answered and it is quiet again (the scoring's calls aside). Each counts as during
      // the scoring when the scoring had not ended by its end.
      const search = page.locator(".module-content input[type=search]").first();
      await markNext(page, "keydown", "key");
      await search.press("4");
      const keyMs = await settleBesideScoring(page, "key");
      const keyWhileScoring = due && scored() === before;
      await markNext(page, "click", "visit");
      await page.evaluate(() => document.querySelector('[data-testid=sidebar] a[href="#/orders"]')?.click() ?? (location.hash = "#/orders"));
      await page.locator(".module-content .sales-page tbody tr td, .module-content tbody tr td").first().waitFor();
      const visitMs = await settleBesideScoring(page, "visit");
      const visitWhileScoring = due && scored() === before;
      (due ? during : apart).push({ keyMs, visitMs, keyWhileScoring, visitWhileScoring });
      await page.evaluate(() => (location.hash = "#/contacts"));
      await search.fill("");
      await page.locator(".sales-page tbody tr td").first().waitFor();
      await settle(page);
      let scoringMs = null;
      if (due) {
        while (scored() === before && Date.now() - started < 600_000) await new Promise((r) => setTimeout(r, 200));
        scoringMs = Date.now() - started;
      }
      clearInterval(sampler);
      if (due) {
        const traffic = await scoringTraffic(page);
        scoringBytes.push(traffic.bytes);
        console.log(`  scoring run ${i + 1}: ${(scoringMs / 1000).toFixed(1)} s, host memory ${baseline.toFixed(0)} MiB before, ${peak.toFixed(0)} MiB at most, ${traffic.calls} bridge calls, ${kb(traffic.bytes)} across the bridge`);
      }
      else await new Promise((r) => setTimeout(r, 500));
    }
    return median(times);
  };
  const scoringBytes = [];
  const during = [];
  const apart = [];
  const without = await afterSignIn(false);
  const withScoring = await afterSignIn(true);
  console.log(`figure | first page after sign-in (/contacts), ${size} contacts: scoring due vs not | ${Math.round(withScoring)} ms vs ${Math.round(without)} ms | <= +300 ms`);
  const whileScoring = (key, flag) => {
    const ran = during.filter((d) => d[flag]).length;
    return `${Math.round(median(during.map((d) => d[key])))} ms vs ${Math.round(median(apart.map((d) => d[key])))} ms (${ran} of ${during.length} during it)`;
  };
  console.log(`figure | keystroke in /contacts right after sign-in, ${size} contacts: scoring running vs not | ${whileScoring("keyMs", "keyWhileScoring")} | <= +50 ms`);
  console.log(`figure | visit of /orders right after sign-in, ${size} contacts: scoring running vs not | ${whileScoring("visitMs", "visitWhileScoring")} | <= +50 ms`);
  console.log(`figure | the sign-in's customer scoring across the bridge, ${size} contacts | ${(median(scoringBytes) / 1024 / 1024).toFixed(2)} MB | <= ${CONTACTS >= 1_000_000 ? 10 : 2} MB`);

  // The order form's contact picker: opening the form, then a keystroke, then a word nobody holds.
  await visit(page, "/orders");
  const picker = page.locator(".modal .searchable-select");
  const options = picker.locator("select option");
  const opens = [];
  const keys = [];
  const rare = [];
  // "firma 9": a word a ninth of the customers hold, every one of them sorting after the other eight ninths
  const late = [];
  for (let i = 0; i < VISITS; i++) {
    await markNext(page, "click", "open");
    await page.getByRole("button", { name: "Nowe zamówienie" }).first().click();
    await options.nth(1).waitFor({ state: "attached" });
    opens.push((await settle(page, { mark: "open" })).settledMs);
    const search = picker.locator("input[type=search]");
    for (const [typed, key, into] of [["", "1", keys], ["zz", "z", rare], ["firma ", "9", late]]) {
      await search.fill(typed);
      await settle(page);
      await markNext(page, "keydown", "key");
      await search.press(key);
      into.push((await settle(page, { mark: "key" })).settledMs);
    }
    await page.keyboard.press("Escape");
    await page.locator(".modal").waitFor({ state: "detached" });
  }
  console.log(`figure | order form's contact picker, ${size} contacts: open, keystroke, rare word | ${Math.round(median(opens))} ms, ${Math.round(median(keys))} ms, ${Math.round(median(rare))} ms | <= 300 ms`);
  console.log(`figure | order form's contact picker, ${size} contacts: a common word whose holders sort late ("firma 9") | ${Math.round(median(late))} ms | <= 300 ms`);

  // First visits: a fresh load of the shell with the browser's cache emptied, then the page's first
  // visit with the script it fetched: each one fetches the page's scripts, as a first visit does.
  const browserCache = await page.context().newCDPSession(page);
  for (const path of FIRST_VISITS) {
    const times = [];
    const scripts = [];
    for (let i = 0; i < VISITS; i++) {
      // A fresh load of the shell on the users page (small), then the timed first visit.
      await browserCache.send("Network.clearBrowserCache");
      await page.reload();
      await page.getByTestId("sign-out").waitFor();
      await page.evaluate(() => (location.hash = "#/users"));
      await page.locator(".module-content tbody tr").first().waitFor();
      await settle(page);
      // the shell's uncached load fills the browser's 250 resource entries: room for the visit's
      const since = await page.evaluate(() => (performance.setResourceTimingBufferSize(100_000), performance.now()));
      const shown = await visit(page, path);
      times.push(shown.settledMs);
      scripts.push(await scriptBytesSince(page, since));
    }
    console.log(`figure | first visit ${path} (uncached), ${size} contacts | ${Math.round(median(times))} ms (${times.map((t) => Math.round(t)).join(", ")}), ${kb(Math.max(...scripts))} of script | <= 300 ms`);
  }
  console.log(`load average ${load()} at the end`);
} finally {
  await browser.close();
  await rates.close();
  await host?.stop().catch(() => undefined);
  home.remove();
}
