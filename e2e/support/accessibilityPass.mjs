// The accessibility pass: axe-core (from the interface's node_modules) run on
// the screen as it stands, in the dark and the light theme, for colour
// contrast and the names of controls. Any violation fails with the element and
// the figure axe measured.
import { createRequire } from "node:module";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");
const axePath = createRequire(join(root, "interface/package.json")).resolve("axe-core/axe.min.js");

export const THEMES = ["dark", "light"];

/** Contrast, and every rule about a control or image having a name. */
export const AXE_RULES = [
  "color-contrast",
  "button-name",
  "link-name",
  "input-button-name",
  "label",
  "select-name",
  "image-alt",
  "svg-img-alt",
  "role-img-alt",
  "aria-command-name",
  "aria-input-field-name",
  "aria-toggle-field-name",
  "aria-progressbar-name",
  "aria-meter-name",
  "aria-tooltip-name",
  "aria-dialog-name",
  "nested-interactive",
];

/**
 * Shows the page in `theme` the way the theme switch does (the body class carries the
 * tokens) and waits until nothing moves, so that axe measures the settled colours.
 */
export async function showTheme(page, theme) {
  await page.evaluate(async (theme) => {
    document.body.classList.remove("theme-dark", "theme-light");
    document.body.classList.add(`theme-${theme}`);
    const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
    await frame();
    await frame();
    const finite = document.getAnimations().filter((a) => a.effect?.getComputedTiming().endTime !== Infinity);
    await Promise.all(finite.map((a) => a.finished.catch(() => {})));
  }, theme);
}

/** The theme the page shows now. */
export async function currentTheme(page) {
  return page.evaluate(() => (document.body.classList.contains("theme-light") ? "light" : "dark"));
}

function describe(theme, violation) {
  return violation.nodes.map((node) => {
    const data = node.any.find((c) => c.data?.contrastRatio !== undefined)?.data;
    const figure = data
      ? `${data.contrastRatio}:1 (needs ${data.expectedContrastRatio}), ${data.fgColor} on ${data.bgColor}, ${data.fontSize} ${data.fontWeight}`
      : node.failureSummary.replace(/\s+/g, " ");
    return `[${theme}] ${violation.id}: ${node.target.join(" ")} — ${figure}\n      ${node.html.slice(0, 160)}`;
  });
}

/** Runs axe on the page in each theme; throws listing every violation. The page's theme is restored. */
export async function accessibilityPass(page, screen, { themes = THEMES, exclude = [] } = {}) {
  await page.emulateMedia({ reducedMotion: "reduce" });
  if (!(await page.evaluate(() => typeof window.axe === "object"))) await page.addScriptTag({ path: axePath });
  const before = await currentTheme(page);
  const faults = [];
  try {
    for (const theme of themes) {
      await showTheme(page, theme);
      const violations = await page.evaluate(
        async ({ rules, exclude }) => {
          // axe keeps computed colours between runs; the theme just changed them.
          window.axe.teardown();
          const result = await window.axe.run(
            { include: [document], exclude: exclude.map((s) => [s]) },
            { runOnly: { type: "rule", values: rules }, resultTypes: ["violations"] },
          );
          return result.violations.map((v) => ({
            id: v.id,
            nodes: v.nodes.map((n) => ({ target: n.target, html: n.html, any: n.any, failureSummary: n.failureSummary })),
          }));
        },
        { rules: AXE_RULES, exclude },
      );
      for (const v of violations) faults.push(...describe(theme, v));
    }
  } finally {
    await showTheme(page, before);
  }
  if (faults.length) throw new Error(`accessibility pass, ${screen}:\n  ${faults.join("\n  ")}`);
}
