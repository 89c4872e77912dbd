// The search chords as a user presses them on a page with its own search box: Ctrl+K opens
// the global search, whose field keeps the focus so that what is typed searches (the page's
// box behind it gets none of it); Ctrl+F, with the dialog closed, focuses the page's box.

/** `query` is typed after Ctrl+K and must find a result showing `finds`. */
export async function checkSearchChords(page, { query, finds, box = page.locator(".module-content .search-input").first() }) {
  const before = await box.inputValue();
  // The chord is pressed on the page, not in a field.
  await page.locator(".module-content h1").first().click();
  await page.keyboard.press("Control+k");
  const field = page.locator(".global-search-input");
  await field.waitFor();
  await page.keyboard.type(query);
  await page.getByTestId("search-result").filter({ hasText: finds }).first().waitFor();
  const [typed, behind] = [await field.inputValue(), await box.inputValue()];
  if (typed !== query || behind !== before) {
    throw new Error(`after Ctrl+K and "${query}" the dialog holds "${typed}" and the page's box "${behind}"`);
  }
  await page.keyboard.press("Escape");
  await field.waitFor({ state: "detached" });
  await page.keyboard.press("Control+f");
  const handle = await box.elementHandle();
  await page.waitForFunction((el) => el === document.activeElement, handle, { timeout: 10_000 }).catch(() => {
    throw new Error("Ctrl+F left the page's search box without the focus");
  });
}
