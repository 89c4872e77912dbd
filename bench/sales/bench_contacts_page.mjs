// Times the contacts page in Chromium over 10,000 contacts: from opening the
// address to the first rows drawn, and one keystroke in the search box until
// the list shows its result. Rows are seeded straight into the database file.
//
//   QUORVANE_BIN=path/to/quorvane node bench/sales/bench_contacts_page.mjs   (CONTACTS overrides the size)
import { existsSync } from "node:fs";
import { BIN, builtAssetsArgs, launchChromium, signIn, startHeadless } from "../../e2e/support/harness.mjs";

const CONTACTS = Number(process.env.CONTACTS || 10_000);
const ROUNDS = 5;
const hasW = (c) => c % 4 < 2 || c % 7 === 0;
let newestWithW = CONTACTS - 1;
while (!hasW(newestWithW)) newestWithW -= 1;

if (!existsSync(BIN)) {
  console.log(`contacts page: skipped, no host binary at ${BIN}`);
  process.exit(0);
}
const host = await startHeadless(["--port", "0", ...builtAssetsArgs()]);
const browser = await launchChromium();
try {
  const seed = (db, user) => {
    const add = db.prepare("INSERT INTO contacts (id, user_id, company_name, contact_name, city, tags, email, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    const start = Date.UTC(2026, 0, 1);
    db.transaction(() => {
      for (let c = 0; c < CONTACTS; c++) {
        add.run(`c-${c}`, user.id, c % 3 ? `Firma ${c}` : null, `Osoba ${c}`, ["Warszawa", "Kraków", "Gdańsk", "Łódź"][c % 4],
          c % 7 ? "b2b" : "warsztat", `k${c}@example.com`, new Date(start + c * 60_000).toISOString());
      }
    })();
  };
  const { page } = await signIn(host, browser, { seed });
  const origin = new URL(host.url).origin;
  const rows = page.locator(".sales-page tbody tr");
  const opening = [];
  const keystroke = [];
  for (let round = 0; round < ROUNDS; round++) {
    await page.goto(`${origin}/#/`);
    await page.getByTestId("sign-out").waitFor();
    const t0 = Date.now();
    await page.goto(`${origin}/#/contacts`);
    await rows.first().waitFor();
    opening.push(Date.now() - t0);
    const search = page.locator(".sales-page .search-input");
    await rows.first().filter({ hasText: `Osoba ${CONTACTS - 1}` }).waitFor();
    const t1 = Date.now();
    // From the whole list, "w" keeps Warszawa, Kraków and the "warsztat" tags; the newest of them comes first.
    await search.press("w");
    await page.waitForFunction((name) => document.querySelector(".sales-page tbody tr")?.textContent?.includes(name), `Osoba ${newestWithW}`);
    keystroke.push(Date.now() - t1);
  }
  const median = (v) => [...v].sort((a, b) => a - b)[Math.floor(v.length / 2)];
  console.log(`contacts page, ${CONTACTS} contacts in Chromium (median of ${ROUNDS}):`);
  console.log(`  opening to first rows:   ${median(opening)} ms (all: ${opening.join(", ")})`);
  console.log(`  one search keystroke:    ${median(keystroke)} ms (all: ${keystroke.join(", ")})`);
} finally {
  await browser.close();
  await host.stop();
}
