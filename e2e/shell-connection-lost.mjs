// The signed-in page when its host goes away: calls in flight fail, the page
// tries to connect again, and once that cannot be done it says, in a lasting
// bar, that the page must be reloaded.
import {
  accessibilityPass, builtAssetsArgs, dictionaryText, expect, launchChromium, screenshots, signIn, startHeadless, suite,
} from "./support/harness.mjs";

const camera = screenshots("shell-connection-lost");

async function main() {
  const t = suite("shell-connection-lost");
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()]);
  const browser = await launchChromium();
  try {
    const { page } = await signIn(host, browser, { path: "/" });
    await t.step("while the host runs, no bar shows", async () => {
      await page.locator(".app-shell, main").first().waitFor();
      expect((await page.locator(".connection-lost").count()) === 0, "the bar shows on a connected page");
    });

    await t.step("with the host gone, the page says it must be reloaded, and offers to", async () => {
      host.child.kill("SIGKILL");
      const bar = page.getByRole("alert").filter({ hasText: dictionaryText("common.connectionLost", "pl") });
      await bar.waitFor({ timeout: 30_000 });
      await bar.getByRole("button", { name: dictionaryText("common.reloadPage", "pl") }).waitFor();
      await accessibilityPass(page, "connection lost bar");
      await camera.shoot(page, "connection-lost");
    });
  } finally {
    await browser.close();
    await host.stop();
  }
  t.finish(2);
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
