// Selected rows show one bar: the count once and one control that clears the
// selection (a bar inside a bar showed two of each).
import { until } from "./harness.mjs";

const COUNT = /zaznaczono/i;
const CLEAR = "Wyczyść zaznaczenie";

/** Waits for the one selection bar of the Polish interface to show `count` rows; `clear` then clears through it. */
export async function expectOneSelectionBar(page, count, { clear = false } = {}) {
  const counts = page.getByText(COUNT);
  const clears = page.getByRole("button", { name: CLEAR, exact: true });
  const seen = async () => ({ counts: await counts.allTextContents(), clears: await clears.count() });
  await until(async () => {
    const now = await seen();
    return now.counts.length === 1 && now.counts[0].trim() === `Zaznaczono: ${count}` && now.clears === 1;
  }, `one selection bar of ${count} rows`).catch(async (e) => {
    throw new Error(`${e.message}: ${JSON.stringify(await seen())}`);
  });
  if (!clear) return;
  await clears.click();
  await until(async () => (await counts.count()) === 0 && (await page.locator("tbody input[type=checkbox]:checked").count()) === 0, "a cleared selection");
}
