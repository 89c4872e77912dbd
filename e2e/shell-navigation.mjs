// Browser flows of the signed-in shell's navigation: the home launcher driven
// by the keyboard, the global search finding a record of the account, and the
// window-level shortcuts (with the drawer's chord). The launcher, the search and
// the drawer pass the language and accessibility checks in three languages, and
// the frame keeps its footer in the window without scrolling as a whole.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import {
  LANGUAGES, checkContentLayout, checkFrame, checkGlyphs, checkScreen, checkSearchChords, dictionaryText, expect, languagePass, launchChromium, root, routeOf, screenshots, signIn,
  startHeadless, suite, switchLanguage, until, withDb,
} from "./support/harness.mjs";
import { showSettingsSections } from "./support/harness.mjs";

const s = suite("shell-navigation");
const camera = screenshots("shell-navigation");
const STEPS = 16;
// Every page route's address, as the shell lists them.
const PAGE_PATHS = [...readFileSync(join(root, "interface/shell/boot/pageRoutes.tsx"), "utf8").matchAll(/route\(\s*"([^"]+)",\s*"\w+Page"/g)].map((m) => m[1]);
const pl = (key) => dictionaryText(key, "pl");
// Entries whose feature lives in a tab or a view of a shared page: [module, the address it opens, what shows the feature there].
const FEATURE_PLACES = [
  ["nesting", "#/schedule?tab=queue", (p) => p.getByRole("button", { name: pl("printQueue.nestSelected") })],
  ["batch_printing", "#/schedule?tab=batch", (p) => p.getByRole("button", { name: pl("nesting.createBatch") })],
  ["recurring_orders", "#/orders?tab=recurring", (p) => p.getByRole("tab", { name: pl("orders.recurring"), selected: true })],
  ["failure_detection", "#/printer-monitor?tab=detections", (p) => p.getByRole("button", { name: pl("printerMonitorPage.detections"), pressed: true })],
  // A job's timelapse is in its dialog on the jobs page, which has no tab for it.
  ["timelapse", "#/print-jobs", (p) => p.locator(".module-content h1").filter({ hasText: pl("printJobs.title") })],
];
// Pages with a search box of their own, and a record of the suite's account the global search finds.
const SEARCH_BOX_PAGES = ["/orders", "/sales", "/contacts", "/shipping", "/marketplace"];

/** Opens a page through the address, as a link does, and waits until its content has loaded. */
async function openPage(page, path) {
  // The page shown before is marked, so that the wait below is for the new page's heading.
  await page.evaluate(() => document.querySelector(".module-content h1")?.setAttribute("data-left", ""));
  await page.evaluate((path) => (location.hash = `#${path}`), path);
  if (path === "/") {
    // "/" shows the launcher until a module is chosen there: its dashboard tile opens the dashboard.
    const launcher = page.locator('.system-tile[data-system="accounting"]');
    await launcher.or(page.locator(".module-content h1:not([data-left])")).first().waitFor();
    if (await launcher.count()) {
      await launcher.click();
      await page.locator('.module-tile[data-module="dashboard"]').click();
    }
  }
  await page.locator(".module-content h1:not([data-left])").first().waitFor();
  await settle(page, path);
}

/** Waits until the content has read what it shows, and closes the notices that cover it. */
async function settle(page, what) {
  await until(() => page.evaluate(() => !document.querySelector(".module-content [aria-busy=true], .module-content .module-loading")), `${what} loaded`).catch(() => undefined);
  for (const close of await page.locator(".toast .toast-close").all()) await close.click().catch(() => undefined);
}

/**
 * Runs `check(screen)` on each tab of the first tab strip shown in `scope` that is not the one
 * already shown, and on the tabs of the strips those tabs show in turn. Every fault is collected.
 */
async function onOtherTabs(page, scope, screen, check, faults) {
  const strip = scope.locator("[role=tablist]:visible").first();
  if (!(await strip.count())) return;
  for (const tab of await strip.getByRole("tab").all()) {
    const label = (await tab.innerText()).replace(/\s+/g, " ").trim();
    const where = `${screen} › ${label}`;
    try {
      if ((await tab.getAttribute("aria-selected")) !== "true") {
        await tab.click();
        await until(async () => (await tab.getAttribute("aria-selected")) === "true", `the tab ${where}`);
        await settle(page, where);
        // A tab may open a dialog by itself (the floor plan's creation): the tab is read behind it.
        for (let i = 0; i < 3 && (await page.getByRole("dialog").count()); i++) await page.keyboard.press("Escape");
        await check(`${where} (${new URL(page.url()).hash})`);
      }
      await onOtherTabs(page, page.locator(`[id="${await tab.getAttribute("aria-controls")}"]`), where, check, faults);
    } catch (e) {
      faults.push(e.message);
    }
  }
}

/** Runs `check(screen)` on the page as opened and on every other tab it has. */
async function onEveryTab(page, path, check) {
  const faults = [];
  await check(path).catch((e) => faults.push(e.message));
  await onOtherTabs(page, page.locator(".module-content"), path, check, faults);
  if (faults.length) throw new Error(faults.join("\n"));
}

/** Runs `check(path)` on every page and reports every page's faults together. */
async function onEveryPage(page, check) {
  const faults = [];
  for (const path of PAGE_PATHS) {
    try {
      await openPage(page, path);
      await check(path);
    } catch (e) {
      faults.push(`${path}: ${e.message}`);
    }
  }
  if (faults.length) throw new Error(faults.join("\n"));
}

/** The data-system (or data-module) of the focused element. */
const focused = (page) =>
  page.evaluate(() => document.activeElement?.getAttribute("data-system") ?? document.activeElement?.getAttribute("data-module") ?? document.activeElement?.textContent?.trim());

async function main() {
  // The pages come from the interface's build folder, so the suite follows the
  // interface as built, whatever copy the executable carries.
  const host = await startHeadless(["--port", "0", "--assets-dir", join(root, "interface/dist")]);
  const browser = await launchChromium();
  try {
    const { page } = await signIn(host, browser);
    await page.getByTestId("home-launcher").waitFor();
    await camera.shoot(page, "home-launcher");

    await s.step("the launcher reads in pl, en and de, in both themes", async () => {
      await checkScreen(page, "launcher", { camera });
    });

    await s.step("the launcher's frame does not scroll and keeps sign-out in the window at 1440×900 and 1024×700", async () => {
      for (const size of [{ width: 1440, height: 900 }, { width: 1024, height: 700 }]) await checkFrame(page, size);
      await page.setViewportSize({ width: 1280, height: 720 });
    });

    await s.step("the launcher's grid moves with the arrows without wrapping, Enter opens a system, Escape closes it", async () => {
      const grid = page.getByRole("group", { name: "Quorvane Desktop" });
      expect((await grid.getAttribute("data-cols")) === "3" && (await grid.getAttribute("data-rows")) === "2", "six systems make 3 x 2");
      // A tile whose image is not served falls back to its line icon, leaving fewer images.
      await until(
        () => page.evaluate(() => {
          const images = [...document.querySelectorAll(".system-tile img")];
          return images.length === 6 && images.every((img) => img.complete && img.naturalWidth > 0);
        }),
        "the six system images",
      );
      await page.locator('.system-tile[data-system="production"]').focus();
      // [key, where the focus is afterwards] over production warehouse sales / accounting fleet admin
      const moves = [
        ["ArrowRight", "warehouse"],
        ["ArrowRight", "sales"],
        ["ArrowRight", "sales"], // end of the row: no wrapping
        ["ArrowDown", "admin"],
        ["ArrowDown", "admin"], // no third row
        ["ArrowLeft", "fleet"],
        ["ArrowUp", "warehouse"],
      ];
      for (const [key, expected] of moves) {
        await page.keyboard.press(key);
        const at = await focused(page);
        expect(at === expected, `${key} left the focus on ${at}, not ${expected}`);
      }
      await page.keyboard.press("Enter");
      await page.getByTestId("modules-panel").waitFor();
      await until(async () => (await focused(page)) === "stock", "the focus on the first module tile");
      // Tab stays inside the panel: stock, filaments, models, then round to the back button.
      for (const expected of ["filaments", "models"]) {
        await page.keyboard.press("Tab");
        expect((await focused(page)) === expected, `Tab reached ${await focused(page)}`);
      }
      await page.keyboard.press("Tab");
      expect(await page.evaluate(() => !!document.activeElement?.closest("[data-testid=modules-panel]")), "Tab left the panel");
      await page.keyboard.press("Escape");
      await page.getByRole("group", { name: "Quorvane Desktop" }).waitFor();
      expect((await focused(page)) === "warehouse", "Escape did not return to the system tile");
      await page.keyboard.press("Enter");
      await until(async () => (await focused(page)) === "stock", "the panel again");
      await page.keyboard.press("Enter");
      await until(() => routeOf(page) === "#/stock", "the stock page");
      await camera.shoot(page, "stock-page");
      const crumb = await page.getByTestId("breadcrumb").innerText();
      expect(crumb.replace(/\s+/g, " ").includes("Start Magazyn Magazyn"), `breadcrumb ${crumb}`);
    });

    await s.step("Ctrl+K opens the search, which finds the account's filament and reads in pl, en and de", async () => {
      withDb(host.dbPath, (db) => {
        const { id } = db.prepare("SELECT id FROM users WHERE username = 'admin'").get();
        db.prepare("INSERT INTO filaments (id, user_id, name, brand) VALUES ('e2e-f1', ?, 'Galaxy Black', 'Prusament')").run(id);
      });
      await page.keyboard.press("Control+k");
      const input = page.locator(".global-search-input");
      await input.waitFor();
      expect(await input.evaluate((el) => el === document.activeElement), "the search field has no focus");
      await input.fill("prusa");
      const result = page.getByTestId("search-result").filter({ hasText: "Galaxy Black" });
      await result.waitFor();
      expect((await result.innerText()).includes("🧵"), "the result is not marked as a filament");
      await checkScreen(page, "search", {
        camera,
        reach: async (p) => {
          await p.getByTestId("sign-out").waitFor();
          await p.keyboard.press("Control+k");
          await p.locator(".global-search-input").fill("prusa");
          await p.getByTestId("search-result").filter({ hasText: "Galaxy Black" }).waitFor();
        },
      });
    });

    await s.step("a search result opens its list page", async () => {
      const result = page.getByTestId("search-result").filter({ hasText: "Galaxy Black" });
      await result.click();
      await until(() => routeOf(page) === "#/filaments", "the filaments page");
      expect((await page.getByTestId("global-search").count()) === 0, "the search stays open");
    });

    await s.step("Ctrl+N opens the print jobs, Ctrl+Shift+N the orders and toggles the drawer; in a field Ctrl+N does nothing", async () => {
      await page.locator("body").click();
      await page.keyboard.press("Control+n");
      await until(() => routeOf(page) === "#/print-jobs", "the print jobs page");
      const drawer = page.getByTestId("global-drawer");
      const openBefore = (await drawer.getAttribute("class")).includes("global-drawer--open");
      await page.keyboard.press("Control+Shift+N");
      await until(() => routeOf(page) === "#/orders", "the orders page");
      const openAfter = (await drawer.getAttribute("class")).includes("global-drawer--open");
      expect(openAfter !== openBefore, "the chord did not toggle the drawer");
      if (!openAfter) await page.keyboard.press("Control+Shift+N");
      // The activity filter is a field inside the open drawer.
      await page.getByRole("tab", { name: pl("auditLogPage.activity") }).click();
      const field = page.getByPlaceholder(pl("auditLogPage.filterModule"));
      await field.click();
      await page.keyboard.press("Control+n");
      // Keys are handled in order: once the next one has reached the field, Ctrl+N has been handled too.
      await page.keyboard.type("x");
      await until(async () => (await field.inputValue()) === "x", "the typed letter");
      // The orders page may add its tab to the address; the path is what must stay.
      expect(routeOf(page) === "#/orders", `navigated from a field to ${page.url()}`);
      await field.fill("");
    });

    await s.step("the drawer's channels read in pl, en and de, and the page frame holds with the drawer open", async () => {
      // The account's own sign-in and the first start's crash-free actions fill the activity log.
      for (const channel of ["notifications.title", "auditLogPage.activity", "notes.title"]) {
        await page.getByRole("tab", { name: pl(channel) }).click();
        await checkScreen(page, `drawer-${channel.split(".")[0]}`, { camera });
      }
      for (const size of [{ width: 1440, height: 900 }, { width: 1024, height: 700 }]) await checkFrame(page, size);
      await page.setViewportSize({ width: 1280, height: 720 });
    });

    await s.step("an address of a page that several modules share lights one sidebar entry", async () => {
      // "/print-queue" leads to the schedule page's queue tab, which three modules open.
      await page.evaluate(() => (location.hash = "#/print-queue"));
      await until(() => page.url().endsWith("#/schedule?tab=queue"), "the queue tab of the schedule");
      await page.locator('[data-testid=sidebar] [data-module="batch_printing"]').waitFor();
      // The address changes before the sidebar draws it: wait for the drawing, then pin it.
      const litEntries = () => page.locator("[data-testid=sidebar] a.active").evaluateAll((as) => as.map((a) => a.dataset.module));
      await until(async () => (await litEntries()).includes("schedule"), "the schedule entry lit").catch(() => {});
      const lit = await litEntries();
      expect(JSON.stringify(lit) === '["schedule"]', `lit entries: ${JSON.stringify(lit)}`);
    });

    await s.step("a plain entry after one that opened another tab of its page shows the page's first tab, and a reload shows the same", async () => {
      const entry = (module) => page.locator(`[data-testid=sidebar] [data-system] a[data-module="${module}"]`);
      // The page's own strip comes first; a tab's panel may hold a strip of its own.
      const selectedTab = () => page.getByRole("tab", { selected: true }).first().innerText({ timeout: 2000 });
      for (const [tabEntry, tabName, plainEntry, plainAddress, firstTab] of [
        ["recurring_orders", "Cykliczne", "orders", "#/orders", "Zamówienia"],
        ["batch_printing", "Druk wsadowy", "schedule", "#/schedule", "Harmonogram"],
      ]) {
        await entry(tabEntry).click();
        await until(async () => (await selectedTab().catch(() => "")) === tabName, `${tabEntry} opens ${tabName}, not ${await selectedTab().catch((e) => e.message)} at ${page.url()}`, 20_000);
        await entry(plainEntry).click();
        await until(() => new URL(page.url()).hash === plainAddress, `the address ${plainAddress}`);
        await until(async () => (await selectedTab().catch(() => "")) === firstTab, `${plainEntry} shows ${firstTab}, not ${await selectedTab().catch(() => "?")}`);
        await page.reload();
        await until(async () => (await selectedTab().catch(() => "")) === firstTab, `after a reload ${plainAddress} shows ${firstTab}`);
        expect(new URL(page.url()).hash === plainAddress, `the reload moved the address to ${page.url()}`);
      }
    });

    await s.step("every module entry of the sidebar and the launcher opens the page and tab of its feature; the breadcrumb names the route's first module", async () => {
      const faults = [];
      const hashOf = () => new URL(page.url()).hash;
      const entries = await page.locator("[data-testid=sidebar] [data-system] a[data-module]").evaluateAll((as) =>
        as.map((a) => ({ module: a.dataset.module, href: a.getAttribute("href"), name: a.title })),
      );
      const places = new Map(FEATURE_PLACES.map(([module, address, shows]) => [module, { address, shows }]));
      for (const { module, href, name } of entries) {
        try {
          await page.locator(`[data-testid=sidebar] [data-system] a[data-module="${module}"]`).click();
          const [path, query = ""] = href.split("?");
          const tab = new URLSearchParams(query).get("tab");
          // The page may add its first tab to an address that names none; one it names must stay.
          await until(() => hashOf().split("?")[0] === path && (tab === null || new URLSearchParams(hashOf().split("?")[1]).get("tab") === tab), `the address ${href}`);
          const place = places.get(module);
          if (place) {
            expect(href === place.address, `the entry leads to ${href}, not ${place.address}`);
            await place.shows(page).waitFor();
          }
          if (tab === null && path !== "#/") {
            // The first entry drawn with this route names it in the breadcrumb, whichever entry led there.
            const first = entries.find((e) => e.href === href);
            await until(async () => (await page.getByTestId("breadcrumb").locator("[aria-current=page]").textContent({ timeout: 1000 }).catch(() => "")) === first.name, `the breadcrumb ${first.name}`);
          }
        } catch (e) {
          faults.push(`${name} (${module}): ${e.message}`);
        }
      }
      // The launcher's tiles lead to the same places.
      for (const [module, address, shows] of FEATURE_PLACES) {
        try {
          await page.getByTestId("top-bar").getByRole("button", { name: pl("common.home"), exact: true }).first().click();
          const system = await page.locator(`[data-testid=sidebar] [data-system]:has(a[data-module="${module}"])`).getAttribute("data-system");
          await page.locator(`.system-tile[data-system="${system}"]`).click();
          await page.locator(`.module-tile[data-module="${module}"]`).click();
          await until(() => hashOf() === address, `the address ${address}, not ${hashOf()}`);
          await shows(page).waitFor();
        } catch (e) {
          faults.push(`launcher ${module}: ${e.message}`);
        }
      }
      await camera.shoot(page, "timelapse-entry-on-print-jobs");
      if (faults.length) throw new Error(faults.join("\n"));
    });

    await s.step("on every page with its own search box Ctrl+K searches in the dialog and Ctrl+F focuses the page's box", async () => {
      const faults = [];
      for (const path of SEARCH_BOX_PAGES) {
        try {
          await openPage(page, path);
          await checkSearchChords(page, { query: "galaxy", finds: "Galaxy Black" });
        } catch (e) {
          faults.push(`${path}: ${e.message}`);
        }
      }
      if (faults.length) throw new Error(faults.join("\n"));
    });

    await s.step("the drawer reopens after a reload; the bell counts unread and marks one read", async () => {
      const admin = withDb(host.dbPath, (db) => {
        const { id } = db.prepare("SELECT id FROM users WHERE username = 'admin'").get();
        const add = db.prepare("INSERT INTO notifications (id, user_id, category, severity, message) VALUES (?, ?, 'stock', 'warning', ?)");
        add.run("e2e-n1", id, "Low stock: Galaxy Black");
        add.run("e2e-n2", id, "Printer idle");
        return id;
      });
      // Within the morning hour the day's continuous-printing summary joins the two seeded notices.
      const unread = () =>
        withDb(host.dbPath, (db) => db.prepare("SELECT COUNT(*) AS n FROM notifications WHERE user_id = ? AND is_read = 0").get(admin).n, { readonly: true });
      await page.reload();
      const drawer = page.getByTestId("global-drawer");
      await until(async () => (await drawer.getAttribute("class"))?.includes("global-drawer--open"), "the drawer open after the reload");
      expect((await drawer.getAttribute("data-channel")) === "notifications", "the drawer reopened on another channel");
      const badge = page.getByTestId("bell-badge");
      await until(async () => (await badge.count()) && (await badge.innerText()) === String(unread()), "the badge with the unread count");
      const before = unread();
      expect(before >= 2, `${before} unread`);
      await page.getByTestId("notification-bell").click();
      await camera.shoot(page, "notification-bell-open");
      await page.locator(".bell-item.is-unread").filter({ hasText: "Printer idle" }).click();
      await until(async () => (await badge.innerText()) === String(before - 1), `the badge with ${before - 1}`);
      const read = await until(
        () => withDb(host.dbPath, (db) => db.prepare("SELECT is_read FROM notifications WHERE id = 'e2e-n2'").get().is_read === 1),
        "the row marked read",
      );
      expect(read && unread() === before - 1, "the notification was not marked read");
      await checkScreen(page, "bell-open", {
        camera,
        reach: async (p) => {
          await p.getByTestId("notification-bell").click();
          await p.locator(".bell-item").first().waitFor();
        },
      });
    });

    await s.step("the user menu reads in pl, en and de, with its theme switch named in the language", async () => {
      const open = async (p) => {
        await p.locator(".user-menu-button").click();
        await p.getByRole("menu").waitFor();
      };
      await page.keyboard.press("Escape");
      await open(page);
      const themeItem = page.getByRole("menuitem").first();
      expect((await themeItem.innerText()).trim() === pl("sidebar.lightTheme"), `the theme item says ${await themeItem.innerText()}`);
      await checkScreen(page, "user-menu", { camera, reach: open });
    });

    await s.step("with the demo farm loaded, every page opens at its own address and every tab of it shows its texts in pl, en and de only", async () => {
      await page.keyboard.press("Escape");
      // The pages are seen at their full width, without the drawer beside them.
      const drawer = page.getByTestId("global-drawer");
      if ((await drawer.getAttribute("class"))?.includes("global-drawer--open")) await page.keyboard.press("Control+Shift+N");
      await until(async () => !(await drawer.getAttribute("class"))?.includes("global-drawer--open"), "the drawer closed");
      await openPage(page, "/settings");
      await showSettingsSections(page);
      await page.getByRole("button", { name: "Wczytaj dane demonstracyjne" }).click();
      await page.locator(".toast").filter({ hasText: "Dane demonstracyjne wczytane" }).first().waitFor({ timeout: 60_000 });
      await onEveryPage(page, async (path) => {
        // A page names its tab in the address only once one is chosen: its own address keeps the breadcrumb.
        const query = new URL(page.url()).hash.split("?")[1];
        const faults = query === undefined ? [] : [`opening it wrote ?${query} into the address`];
        await onEveryTab(page, path, async (screen) => {
          const found = [];
          for (const language of [...LANGUAGES.slice(1), LANGUAGES[0]]) {
            await switchLanguage(page, language);
            await languagePass(page, screen, language).catch((e) => found.push(e.message));
          }
          if (found.length) throw new Error(found.join("\n"));
        }).catch((e) => faults.push(e.message));
        if (faults.length) throw new Error(faults.join("\n"));
      });
    });

    await s.step("with the demo farm loaded, every pictograph a page shows is drawn by an installed font", async () => {
      await onEveryPage(page, () => checkGlyphs(page));
    });

    await s.step("with the demo farm loaded, every page at 1024×700 keeps its tables' row buttons and its title in view", async () => {
      await onEveryPage(page, async (path) => {
        const size = { width: 1024, height: 700 };
        await page.setViewportSize(size);
        await camera.shoot(page, `page${path.replace(/\//g, "-")}-1024`);
        await checkContentLayout(page, size);
        await checkFrame(page, size);
      });
      await page.setViewportSize({ width: 1280, height: 720 });
    });
  } finally {
    await browser.close();
    await host.stop();
  }
}

main()
  .catch((error) => console.log(`# ${error?.stack ?? error}`))
  .finally(() => s.finish(STEPS));
