// Browser flows of the signed-in shell: first administrator, session kept over
// a reload, a crashing page caught by the error boundary (with its crash row),
// sign-out, and the password lockout that Back does not undo. Each sign-in
// screen passes the language and accessibility checks in three languages.
import { builtAssetsArgs, checkScreen, skipFirstRunWizard, DEFAULT_PASSWORD as PASSWORD, dictionaryText, launchChromium, screenshots, startHeadless, until, withDb, routeOf } from "./support/harness.mjs";

const STEPS = 10;
const camera = screenshots("shell-sign-in");
const pl = (key) => dictionaryText(key, "pl");

const readRows = (dbPath, sql) => withDb(dbPath, (db) => db.prepare(sql).all(), { readonly: true });

const results = [];
async function step(name, fn) {
  try {
    await fn();
    results.push([name, true]);
    console.log(`ok - ${name}`);
  } catch (error) {
    results.push([name, false]);
    console.log(`not ok - ${name}\n  ${String(error?.stack ?? error).split("\n").join("\n  ")}`);
    throw error;
  }
}

const CRASHING_PAGE = /\/assets\/(PlaceholderPage|FilamentsPage)-[^/]*\.js$/;

async function main() {
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()]);
  const browser = await launchChromium();
  try {
    const page = await browser.context.newPage();
    page.setDefaultTimeout(15_000);

    await step("the first-run screen reads in pl, en and de, in both themes", async () => {
      await page.goto(host.url);
      const form = (p) => p.locator("form.first-time-setup").waitFor();
      await form(page);
      await checkScreen(page, "first-run", { reach: form, camera });
    });

    await step("the first-run refusal reads in both themes", async () => {
      // A password that follows the old six-character hint is refused with the rule's own text.
      await page.getByPlaceholder(pl("auth.usernamePlaceholder")).fill("admin");
      await page.getByPlaceholder(pl("auth.newPasswordPlaceholder")).fill("abcdef");
      await page.locator("form button[type=submit]").click();
      await page.getByRole("alert").filter({ hasText: pl("authPicker.password_too_short") }).waitFor();
      await checkScreen(page, "first-run-refused", {
        camera,
        reach: async (p) => {
          await p.locator("input[name=username]").fill("admin");
          await p.locator("input[name=password]").fill("abcdef");
          await p.locator("form button[type=submit]").click();
          await p.getByRole("alert").waitFor();
        },
      });
    });

    await step("a new installation creates the first administrator and reaches the shell", async () => {
      await page.getByPlaceholder(pl("auth.usernamePlaceholder")).fill(" Admin ");
      await page.getByPlaceholder(pl("auth.newPasswordPlaceholder")).fill(PASSWORD);
      await page.getByPlaceholder(pl("auth.confirmPasswordPlaceholder")).fill(PASSWORD);
      await page.locator("form button[type=submit]").click();
      await page.getByTestId("sign-out").waitFor();
      // No marker file yet: the first start opens the wizard.
      await until(() => page.url().includes("#/wizard"), "the wizard route");
    });

    await step("the start page is in Polish, titled, with its icon served", async () => {
      const head = await page.evaluate(async () => {
        const icon = document.querySelector('link[rel="icon"]');
        const answer = icon ? await fetch(icon.href) : null;
        // The start page as served (pages may retitle the live document later).
        const html = await (await fetch(location.pathname + location.search)).text();
        const title = /<title>([^<]*)<\/title>/.exec(html)?.[1];
        const lang = /<html lang="([^"]*)"/.exec(html)?.[1];
        return { lang, title, path: icon && new URL(icon.href).pathname, status: answer?.status, type: answer?.headers.get("content-type") };
      });
      const want = { lang: "pl", title: "Quorvane", path: "/favicon.png", status: 200, type: "image/png" };
      if (JSON.stringify(head) !== JSON.stringify(want)) throw new Error(JSON.stringify(head));
    });

    await step("a reload keeps the session", async () => {
      await page.reload();
      await page.getByTestId("sign-out").waitFor();
      if ((await page.getByTestId("signed-in-user").textContent()) !== "admin") throw new Error("wrong user shown");
    });

    await step("a page that throws shows the error boundary and leaves its crash row", async () => {
      // The filaments page's module fails as it loads (its own module, or the placeholder it shows
      // until it is built); the rest of the shell must stay. With the installation marked as set
      // up, the reload stays on that page instead of opening the wizard.
      skipFirstRunWizard(host);
      await page.evaluate(() => (location.hash = "#/filaments"));
      await page.route(CRASHING_PAGE, (route) =>
        route.fulfill({ contentType: "text/javascript", body: 'throw new Error("e2e page crash");' }),
      );
      await page.reload();
      await page.getByTestId("error-boundary").waitFor();
      await page.getByTestId("sign-out").waitFor();
      const [admin] = readRows(host.dbPath, "SELECT id FROM users WHERE username = 'admin'");
      const crash = await until(() => {
        const rows = readRows(
          host.dbPath,
          "SELECT user_id, module, operation, changed_fields FROM audit_log WHERE module = 'system'",
        );
        return rows.find((r) => String(r.changed_fields).includes("e2e page crash"));
      }, "the crash row").catch((e) => {
        throw new Error(`${e.message}: ${JSON.stringify(readRows(host.dbPath, "SELECT module, operation, substr(changed_fields, 1, 300) AS f FROM audit_log"))}`);
      });
      const fields = JSON.parse(crash.changed_fields);
      if (crash.user_id !== admin.id || crash.operation !== "create") throw new Error(JSON.stringify(crash));
      if (fields[0].field !== "event_type" || fields[0].newValue !== "crash") throw new Error(crash.changed_fields);
      await page.unroute(CRASHING_PAGE);
      await page.getByRole("button", { name: "Wróć do pulpitu" }).click();
      await until(() => routeOf(page) === "#/", "the start page");
    });

    await step("sign-out returns to the profile picker, which reads in pl, en and de", async () => {
      await page.getByTestId("sign-out").click();
      await page.getByRole("group", { name: pl("auth.profiles") }).waitFor();
      await page.getByRole("button", { name: "admin (admin)" }).waitFor();
      await checkScreen(page, "profile-picker", { camera, reach: (p) => p.getByRole("button", { name: "admin (admin)" }).waitFor() });
    });

    await step("the password step reads in pl, en and de", async () => {
      await checkScreen(page, "password-step", {
        camera,
        reach: async (p) => {
          await p.getByRole("button", { name: "admin (admin)" }).click();
          await p.locator("input[type=password]").waitFor();
        },
      });
      await page.getByRole("button", { name: /Wstecz/ }).click();
    });

    await step("five wrong passwords lock the step and Back does not unlock it", async () => {
      await page.getByRole("button", { name: "admin (admin)" }).click();
      const field = page.getByPlaceholder("Wpisz hasło");
      for (let i = 1; i <= 5; i++) {
        await field.fill(`wrong-${i}`);
        await page.locator("form button[type=submit]").click();
        await until(async () => (await field.inputValue()) === "" || (await field.isDisabled()), `attempt ${i}`);
      }
      await page.getByTestId("lock-message").waitFor();
      if (!(await field.isDisabled())) throw new Error("the field stays usable while locked");
      await page.getByRole("button", { name: /Wstecz/ }).click();
      await page.getByRole("button", { name: "admin (admin)" }).click();
      await page.getByTestId("lock-message").waitFor();
      if (!(await page.getByPlaceholder("Wpisz hasło").isDisabled())) throw new Error("Back undid the lock");
      // The audit queue writes in the background: on a busy machine the last entries land a moment later.
      const failed = () => readRows(host.dbPath, "SELECT COUNT(*) AS n FROM audit_log WHERE operation = 'login_failed'")[0].n;
      await until(() => failed() === 5, "5 failed sign-ins recorded").catch(() => {
        throw new Error(`expected 5 failed sign-ins recorded, found ${failed()}`);
      });
    });

    await step("a reload of the page does not unlock the step either", async () => {
      await page.reload();
      await page.getByRole("button", { name: "admin (admin)" }).click();
      await page.getByTestId("lock-message").waitFor();
      if (!(await page.getByPlaceholder("Wpisz hasło").isDisabled())) throw new Error("a reload undid the lock");
    });
  } finally {
    await browser.close();
    await host.stop();
  }
}

main()
  .catch((error) => console.log(`# ${error?.message ?? error}`))
  .finally(() => {
    const passed = results.filter(([, ok]) => ok).length;
    const failed = Math.max(results.length - passed, 0) + (results.length < STEPS ? STEPS - results.length : 0);
    console.log(`shell-sign-in: ${passed} passed, ${failed} failed`);
    process.exitCode = failed ? 1 : 0;
  });
