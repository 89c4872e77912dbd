// Both passes over one screen in the three languages: the language pass in
// each, the accessibility pass in each language and both themes. A suite calls
// `checkScreen` on every screen it visits.
import { LANGUAGES, languagePass } from "./languagePass.mjs";
import { accessibilityPass } from "./accessibilityPass.mjs";

/**
 * Switches the interface language. With `reach`, the way a new start does: the stored choice,
 * a reload, then `reach(page)` brings the screen back. Without it, through the sidebar's
 * language button, as a user switches while working (every text must follow at once).
 */
export async function switchLanguage(page, language, reach) {
  if (reach) {
    await page.evaluate((language) => localStorage.setItem("quorvane:lang", language), language);
    await page.reload();
    await reach(page);
    return;
  }
  const button = page.getByTestId("language-cycle");
  for (let i = 0; i < LANGUAGES.length && (await button.innerText()).trim() !== language.toUpperCase(); i++) {
    await button.click();
  }
  const shown = (await button.innerText()).trim();
  if (shown !== language.toUpperCase()) throw new Error(`the language button shows ${shown}, not ${language}`);
}

/**
 * Runs both passes on the screen in pl, en and de and leaves it in Polish. All faults of all
 * languages are reported together. Given the suite's `camera` (harness `screenshots`), each
 * language of the screen is also pictured in both themes as "<screen>-<language>".
 */
export async function checkScreen(page, screen, { reach, allow = [], exclude = [], camera } = {}) {
  const faults = [];
  for (const language of [...LANGUAGES.slice(1), LANGUAGES[0]]) {
    await switchLanguage(page, language, reach);
    for (const pass of [
      () => languagePass(page, screen, language, { allow }),
      () => accessibilityPass(page, `${screen} in ${language}`, { exclude }),
    ]) {
      try {
        await pass();
      } catch (e) {
        faults.push(e.message);
      }
    }
    if (camera) await camera.shoot(page, `${screen}-${language}`);
  }
  if (faults.length) throw new Error(faults.join("\n"));
}
