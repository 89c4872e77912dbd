// A page of the farm as the benchmarks drive it: a visit through the sidebar, the wait
// until it is quiet again, and the moment of the next user event, each timed in the page.
import { watchUntilSettled } from "./pageProbe.mjs";

/** What counts as the first rows of a page: a table row, card, list entry or the empty state. */
export const ROW_SELECTOR = "tbody tr, [role=row], [role=listitem], [role=option], .empty-state-block, [data-testid$=-card], [class*=card]";

/** Clicks the page's sidebar entry (or, for a page without one, follows a link to it) and watches it settle. */
export async function visit(page, path, quietMs = 400) {
  return page.evaluate(
    async ({ path, quietMs, rowSelector, watch }) => {
      const sidebar = document.querySelector("[data-testid=sidebar]");
      let link = sidebar?.querySelector(`a[href="#${path}"]`);
      if (!link && sidebar) {
        // The entry sits in a folded system: unfold them all first (not timed).
        for (const header of sidebar.querySelectorAll(".sidebar-system-header[aria-expanded=false]")) header.click();
        await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
        link = sidebar.querySelector(`a[href="#${path}"]`);
      }
      const probe = window.__farmProbe;
      const bytesAtStart = probe.bytes;
      const shown = document.querySelector(".module-content > *");
      shown?.setAttribute("data-farm-before", "");
      const t0 = performance.now();
      if (link) link.click();
      else location.hash = `#${path}`;
      // eslint-disable-next-line no-new-func -- the watcher is handed over as its source text
      const watcher = new Function(`return (${watch})`)();
      const result = await watcher({ t0, bytesAtStart, quietMs, timeoutMs: 60_000, rowSelector });
      return { ...result, viaSidebar: Boolean(link) };
    },
    { path, quietMs, rowSelector: ROW_SELECTOR, watch: watchUntilSettled.toString() },
  );
}

/** Watches the page until it is quiet again, from now or from the moment `markNext` noted under `mark`. */
export function settle(page, { mark = null, quietMs = 400, timeoutMs = 30_000 } = {}) {
  return page.evaluate(
    async ({ mark, quietMs, timeoutMs, rowSelector, watch }) => {
      const probe = window.__farmProbe;
      const from = mark ? probe.marks[mark] : { at: performance.now(), bytes: probe.bytes };
      // eslint-disable-next-line no-new-func -- the watcher is handed over as its source text
      const watcher = new Function(`return (${watch})`)();
      return watcher({ t0: from.at, bytesAtStart: from.bytes, quietMs, timeoutMs, rowSelector });
    },
    { mark, quietMs, timeoutMs, rowSelector: ROW_SELECTOR, watch: watchUntilSettled.toString() },
  );
}

/** Notes, under `mark`, the time of the page's next `event` (keydown, click) and the bytes carried until then. */
export function markNext(page, event, mark) {
  return page.evaluate(({ event, mark }) => {
    const probe = window.__farmProbe;
    probe.marks ??= {};
    probe.marks[mark] = { at: null, bytes: probe.bytes };
    document.addEventListener(event, () => (probe.marks[mark].at ??= performance.now()), { capture: true, once: true });
  }, { event, mark });
}
