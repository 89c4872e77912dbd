// The value a field holds in the first frame it is drawn in, read before the page's effects run:
// a form that fills itself from an effect shows its previous state there.

/** Starts watching for `selector`; the returned call waits for the field and gives its first value. */
export async function watchFirstValue(page, selector) {
  await page.evaluate((selector) => {
    window.__firstValue = undefined;
    const take = () => {
      const field = document.querySelector(selector);
      if (!field) return false;
      window.__firstValue = field.value;
      return true;
    };
    if (take()) return;
    // Mutation records arrive as a microtask after React's commit, before its passive effects.
    const observer = new MutationObserver(() => take() && observer.disconnect());
    observer.observe(document.body, { childList: true, subtree: true });
  }, selector);
  return async () => {
    await page.waitForFunction(() => window.__firstValue !== undefined);
    return page.evaluate(() => window.__firstValue);
  };
}
