// Pictures of a suite's main states, in the light and the dark theme, saved
// to e2e/screenshots/<suite>/ (ignored by git) so that a person can look at
// alignment, overflow and contrast before calling a page done.
import { mkdirSync } from "node:fs";
import { join } from "node:path";

const THEME_KEY = "quorvane:theme";

/** Switches the body's theme classes and the stored choice, as the theme switch does. */
function applyTheme(page, theme) {
  return page.evaluate(
    ([key, next]) => {
      try {
        localStorage.setItem(key, next);
      } catch {
        // Storage blocked: the classes alone set the look.
      }
      document.body.classList.toggle("theme-light", next === "light");
      document.body.classList.toggle("theme-dark", next !== "light");
      return document.body.classList.contains("theme-light") ? "light" : "dark";
    },
    [THEME_KEY, theme],
  );
}

/**
 * A camera for one suite under `folder`. `shoot(page, state)` saves
 * "<state>-light.png" and "<state>-dark.png" (full page) and puts the theme
 * the page had back; it returns the paths.
 */
export function makeScreenshots(folder, suiteName) {
  const dir = join(folder, suiteName.replace(/[^A-Za-z0-9._-]/g, "_"));
  return {
    dir,
    async shoot(page, state) {
      mkdirSync(dir, { recursive: true });
      const name = state.replace(/[^A-Za-z0-9._-]/g, "_");
      const before = await page.evaluate(() => (document.body.classList.contains("theme-light") ? "light" : "dark"));
      const paths = [];
      try {
        for (const theme of ["light", "dark"]) {
          await applyTheme(page, theme);
          // Let the styles of the new theme reach the screen before the picture.
          await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
          const path = join(dir, `${name}-${theme}.png`);
          // A loaded machine can take long to paint a full page; a picture is never what a step checks.
          await page.screenshot({ path, fullPage: true, animations: "disabled", timeout: 60_000 });
          paths.push(path);
        }
      } finally {
        await applyTheme(page, before);
      }
      return paths;
    },
  };
}
