// The harness that page suites stand on: signing in as each role (with rows
// seeded for the account), the pictures in both themes, and the host's test
// environment (loopback guard, recording xdg-open, no session bus of the user).
import { readFileSync, rmSync } from "node:fs";
import { join } from "node:path";
import { builtAssetsArgs, expect, launchChromium, screenshots, signIn, startHeadless, suite, until, withDb, routeOf } from "./support/harness.mjs";

const s = suite("harness-sign-in");
const STEPS = 4;

/** The environment of a running process, as the kernel holds it. */
function environOf(pid) {
  return Object.fromEntries(
    readFileSync(`/proc/${pid}/environ`, "utf8").split("\0").filter(Boolean).map((kv) => [kv.slice(0, kv.indexOf("=")), kv.slice(kv.indexOf("=") + 1)]),
  );
}

async function main() {
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { env: { QUORVANE_TEST_EXTRA: "given" } });
  const browser = await launchChromium();
  try {
    await s.step("the host runs with the loopback guard, the extra environment, the recording xdg-open and no outside bus", async () => {
      const env = environOf(host.child.pid);
      expect(env.QUORVANE_TEST_NETWORK === "loopback", `guard ${env.QUORVANE_TEST_NETWORK}`);
      expect(env.QUORVANE_TEST_EXTRA === "given", "the extra environment did not arrive");
      const firstOnPath = env.PATH.split(":")[0];
      expect(readFileSync(join(firstOnPath, "xdg-open"), "utf8").includes("QUORVANE_TEST_OPENED_LOG"), `PATH starts with ${firstOnPath}`);
      expect(env.DBUS_SESSION_BUS_ADDRESS.startsWith(`unix:path=${firstOnPath.replace(/bin$/, "")}`), env.DBUS_SESSION_BUS_ADDRESS);
    });

    await s.step("an operator is added beside the first administrator, signed in, and sees the rows seeded for the account", async () => {
      const { page, user } = await signIn(host, browser, {
        role: "operator",
        username: "op.anna",
        displayName: "Anna Operator",
        seed: (db, u) =>
          db.prepare("INSERT INTO notifications (id, user_id, category, severity, message) VALUES ('h-n1', ?, 'stock', 'warning', 'Low stock: PETG')").run(u.id),
      });
      await page.getByTestId("home-launcher").waitFor();
      expect((await page.getByTestId("signed-in-user").textContent()) === "Anna Operator", "another user is shown");
      const users = withDb(host.dbPath, (db) => db.prepare("SELECT username, role FROM users ORDER BY username").all(), { readonly: true });
      expect(JSON.stringify(users) === JSON.stringify([{ username: "admin", role: "admin" }, { username: "op.anna", role: "operator" }]), JSON.stringify(users));
      const session = await page.evaluate(() => JSON.parse(localStorage.getItem("quorvane:session") ?? "null"));
      expect(session?.id === user.id && session?.role === "operator", JSON.stringify(session));
      // The bell lives in the top bar of the pages (the launcher has none).
      await page.goto(`${new URL(host.url).origin}/#/orders`);
      // Within the morning hour the day's continuous-printing summary joins the seeded notice.
      const unread = () =>
        withDb(host.dbPath, (db) => db.prepare("SELECT COUNT(*) AS n FROM notifications WHERE user_id = ? AND is_read = 0").get(user.id).n, { readonly: true });
      const badge = page.getByTestId("bell-badge");
      await until(async () => (await badge.count()) && (await badge.innerText()) === String(unread()), "the account's unread notices on the bell");
      await page.getByTestId("notification-bell").click();
      await page.locator(".bell-item.is-unread").filter({ hasText: "Low stock: PETG" }).waitFor();
      await page.close();
    });

    await s.step("a viewer and then the existing administrator sign in on the same page through the profile picker", async () => {
      const { page } = await signIn(host, browser, { role: "viewer", path: "/filaments" });
      await until(() => routeOf(page) === "#/filaments", "the filaments route");
      expect((await page.getByTestId("signed-in-user").textContent()) === "viewer", "the viewer is not signed in");
      const again = await signIn(host, browser, { page });
      expect((await again.page.getByTestId("signed-in-user").textContent()) === "admin", "the administrator is not signed in");
      const count = withDb(host.dbPath, (db) => db.prepare("SELECT COUNT(*) AS n FROM users").get().n, { readonly: true });
      expect(count === 3, `${count} accounts`);
      const wrongRole = await signIn(host, browser, { page, role: "viewer", username: "op.anna" }).then(() => null, (e) => e.message);
      expect(/exists with the role operator/.test(wrongRole ?? ""), `a wrong role was accepted: ${wrongRole}`);
    });

    await s.step("a state is saved in the light and the dark theme, and the page keeps its theme", async () => {
      const camera = screenshots("harness-sign-in");
      rmSync(camera.dir, { recursive: true, force: true });
      const { page } = await signIn(host, browser, { username: "admin" });
      const themeOf = () => page.evaluate(() => [...document.body.classList].filter((c) => c.startsWith("theme-")).join(" "));
      const before = await themeOf();
      const [light, dark] = await camera.shoot(page, "home launcher");
      expect(light.endsWith("home_launcher-light.png") && dark.endsWith("home_launcher-dark.png"), `${light} ${dark}`);
      const [a, b] = [readFileSync(light), readFileSync(dark)];
      const png = Buffer.from([0x89, 0x50, 0x4e, 0x47]);
      expect(a.subarray(0, 4).equals(png) && b.subarray(0, 4).equals(png), "not PNG files");
      expect(!a.equals(b), "the two themes look the same");
      expect((await themeOf()) === before, `the theme changed to ${await themeOf()}`);
    });
  } finally {
    await browser.close();
    await host.stop();
  }
}

main()
  .catch((error) => console.log(`# ${error?.stack ?? error}`))
  .finally(() => s.finish(STEPS));
