// Shared by the browser and window tests: the core under a temporary home,
// Chromium with the fixed flags, and named steps that end in one summary line
// "<suite>: N passed, N failed" (e2e/run adds them up).
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { createRequire } from "node:module";
import { startDesktopSession } from "../../interface/shell/testing/desktopSession.mjs";
import { makeSignIn } from "./signIn.mjs";
import { makeScreenshots } from "./screenshots.mjs";
import { withTextCollations } from "./textCollations.mjs";

export const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
export const requireFromInterface = createRequire(join(root, "interface/package.json"));
export const BIN = process.env.QUORVANE_BIN || join(root, "build/src/quorvane");

/** Polls `check` every 100 ms until it gives a truthy value, which it returns. */
export async function until(check, what, timeoutMs = 10_000) {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 100));
  }
}

/** The page's route: the address's hash without its query (pages add their tab to it once one is chosen). */
export function routeOf(page) {
  return new URL(page.url()).hash.split("?")[0];
}

export function tempHome(prefix) {
  const home = mkdtempSync(join(tmpdir(), prefix));
  const env = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_CACHE_HOME: join(home, ".cache"),
  };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  // No test reaches past loopback, whatever a page asks for.
  env.QUORVANE_TEST_NETWORK = "loopback";
  // Helper processes of the web view may still be writing their caches for a
  // moment after the core exits: retry, and never fail a step over a leftover.
  const remove = () => {
    try {
      rmSync(home, { recursive: true, force: true, maxRetries: 20, retryDelay: 100 });
    } catch (e) {
      console.error(`# left ${home}: ${e.message}`);
    }
  };
  return { home, env, remove };
}

/** Runs a program to its end; resolves with {code, stdout, stderr}. */
export function runToEnd(program, args, env, timeoutMs = 60_000) {
  return new Promise((ok) => {
    const child = spawn(program, args, { env, stdio: ["ignore", "pipe", "pipe"] });
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", (d) => (stdout += d));
    child.stderr.on("data", (d) => (stderr += d));
    const timer = setTimeout(() => child.kill("SIGKILL"), timeoutMs);
    child.on("exit", (code, signal) => {
      clearTimeout(timer);
      ok({ code: code ?? signal, stdout, stderr });
    });
  });
}

/**
 * Starts `quorvane --headless` and waits for its start line. Options: `env`,
 * extra environment (scripted dialog answers, test routing); `keyring`, a
 * private D-Bus session with an unlocked gnome-keyring-daemon; `home`, a
 * tempHome() to start in again (it outlives the host: the caller removes it).
 * A recording xdg-open is always first on PATH (`opened()` lists its calls),
 * and without `keyring` the host finds no session bus at all.
 */
export async function startHeadless(args = ["--port", "0"], options = {}) {
  const t = options.home ? { ...options.home, remove: () => undefined } : tempHome("quorvane-e2e-");
  let desktop;
  try {
    desktop = await startDesktopSession(join(t.home, "desktop"), t.env, { bus: options.keyring === true });
  } catch (e) {
    t.remove();
    throw e;
  }
  const env = { ...t.env, ...desktop.env, ...options.env, QUORVANE_TEST_NETWORK: "loopback" };
  const started = Date.now();
  // In a network namespace the suite made (options.netns), the host may reach that namespace's
  // own network, which leads nowhere else: the loopback guard is lifted there only.
  const child = options.netns
    ? spawn("ip", ["netns", "exec", options.netns, "env", "-u", "QUORVANE_TEST_NETWORK", BIN, "--headless", ...args], { env, stdio: ["ignore", "pipe", "pipe"] })
    : spawn(BIN, ["--headless", ...args], { env, stdio: ["ignore", "pipe", "pipe"] });
  let out = "";
  let err = "";
  child.stderr.on("data", (d) => (err += d));
  const url = await new Promise((ok, fail) => {
    const timer = setTimeout(() => fail(new Error(`no start line: ${out} ${err}`)), 20_000);
    child.stdout.on("data", (d) => {
      out += d;
      const m = out.match(/Quorvane: (http:\/\/127\.0\.0\.1:\d+\/\?token=[0-9a-f]+)/);
      if (m) {
        clearTimeout(timer);
        ok(m[1]);
      }
    });
    child.once("exit", (code) => fail(new Error(`quorvane exited with ${code}: ${err}`)));
  }).catch(async (e) => {
    child.kill("SIGKILL");
    await desktop.stop();
    t.remove();
    throw e;
  });
  const u = new URL(url);
  return {
    url,
    appData: join(t.home, ".local/share/com.quorvane.desktop"),
    dbPath: join(t.home, ".local/share/com.quorvane.desktop/quorvane.db"),
    port: Number(u.port),
    token: u.searchParams.get("token"),
    started,
    child,
    output: () => out,
    errors: () => err,
    /** The calls the host made to xdg-open, each as its list of arguments. */
    opened: desktop.opened,
    /** From now on xdg-open records its call and fails (true), or succeeds again (false). */
    failOpener: desktop.failOpener,
    async stop() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill("SIGTERM");
        await new Promise((r) => child.once("exit", r));
      }
      await desktop.stop();
      t.remove();
    },
  };
}

/** Serves the interface as last built, when there is a build; else the pages the executable carries. */
export function builtAssetsArgs() {
  const dist = join(root, "interface/dist");
  return existsSync(join(dist, "index.html")) ? ["--assets-dir", dist] : [];
}

/**
 * Opens the host's database file, runs `fn` on it and closes it again. Its transactions take the
 * write lock as they begin, waiting their turn: a deferred one has read (if only the schema) by
 * its first write, and SQLite refuses that write at once, without waiting, while the running host
 * writes.
 */
export function withDb(dbPath, fn, options = {}) {
  const Database = withTextCollations(requireFromInterface("better-sqlite3"));
  const db = new Database(dbPath, { fileMustExist: true, timeout: 10_000, ...options });
  const transaction = db.transaction.bind(db);
  db.transaction = (body) => {
    const made = transaction(body);
    return Object.assign((...args) => made.immediate(...args), { deferred: made.deferred, immediate: made.immediate, exclusive: made.exclusive });
  };
  try {
    return fn(db);
  } finally {
    db.close();
  }
}

/**
 * `signIn(host, browser, options)`: the signed-in page of a new or existing
 * account of a role, with rows seeded through withDb (see signIn.mjs).
 */
export const signIn = makeSignIn({ withDb, requireFromInterface });
export { DEFAULT_PASSWORD, ROLES, skipFirstRunWizard } from "./signIn.mjs";

/**
 * Scrolls the settings page down to its end as a person would, so that every section has been
 * shown: each section loads its code and reads its data on its first display. A section is
 * scrolled to until it has loaded, as the sections above it may grow and push it out of view.
 */
export async function showSettingsSections(page) {
  await page.locator(".settings-section").first().waitFor();
  await page.evaluate(async () => {
    const frame = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done)));
    for (let next = document.querySelector(".settings-section-unseen"); next; next = document.querySelector(".settings-section-unseen")) {
      const end = performance.now() + 15_000;
      // Kept in view while the sections above it load and grow, which push it down again.
      while (next.isConnected && performance.now() < end) {
        next.scrollIntoView({ block: "center" });
        await frame();
      }
      if (next.isConnected) throw new Error("a settings section stayed unshown once scrolled to");
    }
  });
}

/** Where suites save their pictures; git ignores it. */
export const SCREENSHOTS = join(root, "e2e/screenshots");
/** `screenshots(suiteName).shoot(page, state)` saves the state in both themes. */
export const screenshots = (suiteName) => makeScreenshots(SCREENSHOTS, suiteName);

export const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--no-first-run",
];

/** Debian's Chromium with a fresh profile folder. */
export async function launchChromium(options = {}) {
  const { chromium } = requireFromInterface("playwright-core");
  const profile = mkdtempSync(join(tmpdir(), "quorvane-chromium-"));
  let executablePath = "/usr/bin/chromium";
  if (options.netns) {
    // The browser runs inside the suite's namespace, where the host's loopback address is.
    executablePath = join(profile, "chromium-in-netns");
    writeFileSync(executablePath, `#!/bin/sh\nexec ip netns exec ${options.netns} /usr/bin/chromium "$@"\n`, { mode: 0o755 });
  }
  const context = await chromium.launchPersistentContext(options.netns ? join(profile, "profile") : profile, {
    executablePath,
    headless: true,
    args: CHROMIUM_ARGS,
  });
  return {
    context,
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** Named steps of one suite; `finish` prints the summary line and sets the exit code. */
export function suite(name) {
  const results = [];
  return {
    async step(title, fn) {
      try {
        await fn();
        results.push([title, true]);
        console.log(`ok - ${title}`);
      } catch (e) {
        results.push([title, false]);
        console.log(`not ok - ${title}\n#   ${String(e?.stack ?? e).split("\n").join("\n#   ")}`);
      }
    },
    finish(expected) {
      const passed = results.filter(([, ok]) => ok).length;
      const failed = results.length - passed + Math.max(expected - results.length, 0);
      console.log(`${name}: ${passed} passed, ${failed} failed`);
      process.exitCode = failed ? 1 : 0;
    },
  };
}

export function expect(condition, message) {
  if (!condition) throw new Error(message);
}

// The passes every browser suite runs on the screens it visits.
/**
 * Waits until the field `name` of `scope` (a dialog) is marked invalid and checks that
 * its description, the reason written beside it, says `reason`.
 */
export async function expectRefusedField(scope, name, reason) {
  const input = scope.locator(`[name="${name}"]`);
  await until(async () => (await input.getAttribute("aria-invalid")) === "true", `the field ${name} marked`);
  const text = await scope.locator(`[id="${await input.getAttribute("aria-describedby")}"]`).innerText();
  expect(text.includes(reason), `${name}: "${text}" does not say "${reason}"`);
}

export { dictionaryText, languagePass, visibleTexts, LANGUAGES } from "./languagePass.mjs";
export { accessibilityPass, currentTheme, showTheme, THEMES } from "./accessibilityPass.mjs";
export { checkScreen, switchLanguage } from "./screenChecks.mjs";
export { expectOneSelectionBar } from "./selectionBar.mjs";
export { checkContentLayout, checkFrame, checkGlyphs } from "./layoutCheck.mjs";
export { checkSearchChords } from "./searchChords.mjs";
export { checkRefusedSearch, pasteInto } from "./refusedSearch.mjs";
export { drawnColour, sameColour } from "./drawnColour.mjs";
export { watchFirstValue } from "./firstDrawnValue.mjs";
