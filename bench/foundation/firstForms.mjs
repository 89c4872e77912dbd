// What a user waits for from the start address, in Chromium with a browser profile of
// its own per run (nothing cached): the first-run form on a new home, then on the home
// that form made, a fresh process's sign-in form (the profile picker) and the sign-in
// itself (the form's submission to the signed-in shell). Each end is when the page itself
// saw the element appear. ASSETS=<dist folder> measures another
// build of the interface. Printed, not asserted. Also the bytes the first-run form
// carried over the wire.
import { BIN, CHROMIUM_ARGS, requireFromInterface, startHeadless } from "../../e2e/support/harness.mjs";
import { spawn } from "node:child_process";

const RUNS = Number(process.env.RUNS || 5);
const PASSWORD = "Abcdefghijk12";
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const assets = process.env.ASSETS ? ["--assets-dir", process.env.ASSETS] : [];
const { chromium } = requireFromInterface("playwright-core");
const browser = await chromium.launch({ executablePath: "/usr/bin/chromium", headless: true, args: CHROMIUM_ARGS });

// When each watched element first appeared, and when a form was submitted, in
// milliseconds since the epoch, recorded by the page itself: the test driver's
// own waits poll, sometimes only every 500 ms, which is not what a user waits for.
const WATCHED = { firstRun: "form.first-time-setup", picker: ".profile-picker button", signedIn: '[data-testid="sign-out"]' };
async function watchPage(context) {
  await context.addInitScript((watched) => {
    const now = () => performance.timeOrigin + performance.now();
    const seen = (window.__seen = {});
    new MutationObserver(() => {
      for (const [name, selector] of Object.entries(watched)) if (!seen[name] && document.querySelector(selector)) seen[name] = now();
    }).observe(document, { childList: true, subtree: true });
    document.addEventListener("submit", () => (seen.submitted = now()), true);
  }, WATCHED);
}
const seenAt = (page) => page.evaluate(() => window.__seen);

// The same home again, in a new process: resolves with its start address.
function restart(home) {
  return new Promise((ok, fail) => {
    const child = spawn(BIN, ["--headless", "--port", "0", ...assets], { env: home.env, stdio: ["ignore", "pipe", "ignore"] });
    let out = "";
    child.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/Quorvane: (http:\/\/\S+)/);
      if (m) ok({ url: m[1], stop: () => new Promise((r) => (child.once("exit", r), child.kill("SIGTERM"))) });
    });
    child.once("exit", (code) => fail(new Error(`exited ${code}`)));
  });
}

const firstRun = [];
const carried = [];
const signInForm = [];
const signingIn = [];
try {
  for (let i = 0; i < RUNS; i++) {
    const core = await startHeadless(["--port", "0", ...assets]);
    let context = await browser.newContext();
    await watchPage(context);
    let page = await context.newPage();
    page.setDefaultTimeout(60_000);
    let t = Date.now();
    await page.goto(core.url);
    await page.locator("form.first-time-setup").waitFor();
    firstRun.push(Math.round((await seenAt(page)).firstRun - t));
    // What crossed the wire for it (compressed where the browser took compression).
    carried.push(await page.evaluate(() => [...performance.getEntriesByType("navigation"), ...performance.getEntriesByType("resource")]
      .reduce((sum, e) => sum + (e.transferSize || 0), 0)));
    await page.locator("input[name=username]").fill("admin");
    await page.locator("input[name=password]").fill(PASSWORD);
    await page.locator("input[name=confirmation]").fill(PASSWORD);
    await page.locator("form button[type=submit]").click();
    await page.getByTestId("sign-out").waitFor();
    await context.close();
    // The same home in a new process, a browser that has not been there.
    core.child.kill("SIGTERM");
    await new Promise((r) => core.child.once("exit", r));
    const home = { env: { ...process.env, HOME: core.appData.split("/.local/")[0], XDG_DATA_HOME: core.appData.replace(/\/com\.quorvane\.desktop$/, ""), QUORVANE_TEST_NETWORK: "loopback" } };
    delete home.env.DISPLAY;
    const again = await restart(home);
    context = await browser.newContext();
    await watchPage(context);
    page = await context.newPage();
    page.setDefaultTimeout(60_000);
    t = Date.now();
    await page.goto(again.url);
    const tile = page.locator(".profile-picker button").first();
    await tile.waitFor();
    signInForm.push(Math.round((await seenAt(page)).picker - t));
    await tile.click();
    await page.locator("form input[type=password]").fill(PASSWORD);
    await page.locator("form button[type=submit]").click();
    await page.getByTestId("sign-out").waitFor();
    const signIn = await seenAt(page);
    signingIn.push(Math.round(signIn.signedIn - signIn.submitted));
    await context.close();
    await again.stop();
    await core.stop();
    console.log(`run ${i + 1}: first-run form ${firstRun.at(-1)} ms, sign-in form ${signInForm.at(-1)} ms, signing in ${signingIn.at(-1)} ms`);
  }
} finally {
  await browser.close();
}
console.log(`figure | first-run form after opening the start address on a new home (median of ${RUNS}) | ${median(firstRun)} ms | - | - | <= 1,000 ms`);
console.log(`figure | bytes carried to show the first-run form (median of ${RUNS}) | ${(median(carried) / 1024).toFixed(0)} KB | - | - | compressed scripts`);
console.log(`figure | sign-in form after opening the start address, fresh process and browser (median of ${RUNS}) | ${median(signInForm)} ms | - | - | -`);
console.log(`figure | signing in, password sent to the signed-in shell (median of ${RUNS}) | ${median(signingIn)} ms | - | - | -`);
