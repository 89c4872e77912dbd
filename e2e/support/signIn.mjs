// One way into the signed-in shell for every browser suite: the first
// administrator is made through the first-run form, a user of another role is
// added beside it (as the users page will), and the page is signed in through
// the profile picker and the password step the way a person does it.
import { mkdirSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { randomUUID } from "node:crypto";

export const DEFAULT_PASSWORD = "Abcdefghijk12";

/** The roles an account may have. */
export const ROLES = ["admin", "operator", "viewer"];

/** Marks the installation as set up, so the first sign-in lands on the start page, not the wizard. */
export function skipFirstRunWizard(host) {
  const appData = dirname(host.dbPath);
  mkdirSync(appData, { recursive: true });
  writeFileSync(join(appData, "first-run-complete.json"), JSON.stringify({ completedAt: new Date().toISOString() }));
}

async function createFirstAdministrator(page, username, password) {
  // By the fields' names: the placeholders follow the interface language.
  await page.locator("input[name=username]").fill(username);
  await page.locator("input[name=password]").fill(password);
  await page.locator("input[name=confirmation]").fill(password);
  await page.locator("form button[type=submit]").click();
  await page.getByTestId("sign-out").waitFor();
}

/** Adds an account with its settings and warehouses; the role is set as an administrator would. */
function addAccount(withDb, dbPath, requireFromInterface, { username, password, role, displayName }) {
  const bcrypt = requireFromInterface("bcryptjs");
  const id = randomUUID();
  const hash = bcrypt.hashSync(password, 10);
  withDb(dbPath, (db) => {
    db.transaction(() => {
      db.prepare("INSERT INTO users (id, username, password_hash, display_name, language, role, created_at) VALUES (?, ?, ?, ?, 'pl', ?, ?)")
        .run(id, username, hash, displayName, role, new Date().toISOString());
      db.prepare("INSERT INTO settings (user_id) VALUES (?)").run(id);
      const warehouse = db.prepare("INSERT INTO warehouses (id, user_id, name, type, is_default) VALUES (?, ?, ?, ?, ?)");
      warehouse.run(randomUUID(), id, "Gotowe produkty", "finished", 1);
      warehouse.run(randomUUID(), id, "Części i komponenty", "parts", 0);
      warehouse.run(randomUUID(), id, "Surowce", "raw", 0);
    })();
  });
}

async function signInThroughPicker(page, { username, displayName, role, password }) {
  const signOut = page.getByTestId("sign-out");
  if (await signOut.count()) await signOut.click();
  const tile = page.getByRole("button", { name: `${displayName || username} (${role})`, exact: true });
  await tile.waitFor();
  await tile.click();
  await page.locator("form input[type=password]").fill(password);
  await page.locator("form button[type=submit]").click();
  await page.getByTestId("sign-out").waitFor();
}

/**
 * Waits for the sign-in's customer scoring to end its run: it reads the contacts in batches, so a
 * contact seeded while it runs would be scored from no orders and lose the tier the seed gave it.
 */
async function signInScoringSettled(withDb, dbPath, userId, timeoutMs = 30_000) {
  const ran = () => withDb(dbPath, (db) => db.prepare("SELECT last_recalculated_at AS at FROM scoring_config WHERE user_id = ?").get(userId), { readonly: true })?.at;
  const until = Date.now() + timeoutMs;
  while (!ran()) {
    if (Date.now() > until) throw new Error("the sign-in's customer scoring did not end its run");
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

/**
 * Makes a factory for `signIn(host, browser, options)` over the harness's own
 * `withDb` and module loader. Options: role ("admin"), username (the role's
 * name), password, displayName, wizard (false: the first-run marker is
 * written so the start page opens), seed(db, user) run through withDb once
 * signed in, path (a route to open afterwards), page (reuse one).
 * Resolves with { page, user: { id, username, role, password } }.
 */
export function makeSignIn({ withDb, requireFromInterface }) {
  return async function signIn(host, browser, options = {}) {
    const role = options.role ?? "admin";
    if (!ROLES.includes(role)) throw new Error(`unknown role ${role}`);
    const username = options.username ?? role;
    const password = options.password ?? DEFAULT_PASSWORD;
    const displayName = options.displayName ?? username;
    if (!options.wizard) skipFirstRunWizard(host);
    const page = options.page ?? (await browser.context.newPage());
    page.setDefaultTimeout(15_000);
    await page.goto(host.url);
    const firstRun = page.locator("form.first-time-setup");
    const picker = page.locator(".profile-picker");
    // A session kept in the browser's storage goes straight to the shell.
    await firstRun.or(picker).or(page.getByTestId("sign-out")).first().waitFor();
    if (await firstRun.count()) {
      // The first account is always an administrator.
      await createFirstAdministrator(page, role === "admin" ? username : "admin", role === "admin" ? password : DEFAULT_PASSWORD);
    }
    const known = () => withDb(host.dbPath, (db) => db.prepare("SELECT id, role FROM users WHERE username = ?").get(username), { readonly: true });
    if (!known()) {
      addAccount(withDb, host.dbPath, requireFromInterface, { username, password, role, displayName });
      await page.reload();
    }
    const account = known();
    if (account.role !== role) throw new Error(`the account ${username} exists with the role ${account.role}, not ${role}`);
    const shown = await page.getByTestId("signed-in-user").textContent().catch(() => null);
    if (!(await page.getByTestId("sign-out").count()) || shown !== displayName) {
      await signInThroughPicker(page, { username, displayName, role, password });
    }
    const user = { id: account.id, username, role, password };
    if (options.seed) {
      await signInScoringSettled(withDb, host.dbPath, user.id);
      withDb(host.dbPath, (db) => options.seed(db, user));
    }
    if (options.path) {
      await page.goto(`${new URL(host.url).origin}/#${options.path.startsWith("/") ? options.path : `/${options.path}`}`);
      await page.getByTestId("sign-out").waitFor();
    }
    return { page, user };
  };
}
