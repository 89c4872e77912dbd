// Marketplace consent pages open in the user's browser through the host's
// opener. Headless mode may fall back to a new tab of the page's own browser;
// the desktop window never shows a marketplace page in a web view (it would
// carry the bridge), so there the caller shows the address instead.
import { inDesktopWindow } from "../shell/host";
import { openUrl } from "../shell/host/opener";

/** True when the address reached a browser; false means: show it to the user. */
export async function openInBrowser(url: string): Promise<boolean> {
  try {
    await openUrl(url);
    return true;
  } catch (error) {
    console.warn("[marketplaces] The opener failed:", error instanceof Error ? error.message : String(error));
  }
  if (inDesktopWindow()) return false;
  try {
    // With noopener the call gives no window back, so there is nothing more to check.
    window.open(url, "_blank", "noopener,noreferrer");
    return true;
  } catch {
    return false;
  }
}
