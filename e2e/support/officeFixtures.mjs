// What the office's browser suites set up alike: the farm's own company, the month the tax-file
// tab opens on, and the way back to a page that reads its tab from the address.

/** The month the tax-file tab opens on: the one before today's. */
export function previousMonth() {
  const now = new Date();
  return now.getMonth() === 0 ? { year: now.getFullYear() - 1, month: 12 } : { year: now.getFullYear(), month: now.getMonth() };
}

/** The farm's company as the documents name it, whether or not the sign-in made its row. */
export function seedCompany(db, userId, name = "Drukarnia 3D") {
  db.prepare("INSERT OR IGNORE INTO company_info (user_id, company_name, nip, email) VALUES (?, ?, '5262840092', 'biuro@druk3d.pl')").run(userId, name);
  db.prepare("UPDATE company_info SET company_name = ?, nip = '5262840092', email = 'biuro@druk3d.pl' WHERE user_id = ?").run(name, userId);
}

/**
 * A step that opens `path` and waits for `ready` (a selector, whose first match is waited for, or
 * a function of the page giving the locator). A page reads its tab from the address only when it
 * opens, so a new address within it is reloaded.
 */
export const reloadedAt = (origin) => (path, ready) => async (p) => {
  await p.goto(`${origin}/#${path}`);
  await p.reload();
  await (typeof ready === "string" ? p.locator(ready).first() : ready(p)).waitFor();
};
