// @vitest-environment jsdom
// Where an Allegro consent address goes when the desktop's opener fails: a
// new tab of the page's browser in headless mode, the address as text with a
// copy button in the desktop window (never a web view of the marketplace).
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { initI18n } from "../../shell/i18n";
import { ToastProvider } from "../../shell/notices/ToastProvider";
import { hostAvailable, quorvaneBinary } from "../../shell/testing/headlessHost";
import type { AllegroConfig } from "../allegroClient";
import { useAllegroDeviceFlow } from "../allegro/useAllegroDeviceFlow";
import { marketplaceWorldForSuite } from "../testing/marketplacePeers";
import { AllegroWaitingCard } from "./AllegroDeviceCards";

const CONSENT = "https://allegro.pl/skojarz-aplikacje?code=QWE-RTY";
const config: AllegroConfig = { client_id: "cid", client_secret: "sec", access_token: null, refresh_token: null, token_expires_at: null, sandbox: false, enabled: true };

function SignIn() {
  const flow = useAllegroDeviceFlow(async () => undefined);
  return (
    <>
      <button type="button" onClick={() => void flow.start(config)}>go</button>
      <AllegroWaitingCard flow={flow} />
    </>
  );
}

describe.skipIf(!hostAvailable())(`consent address opening (needs ${quorvaneBinary()})`, () => {
  const worldOf = marketplaceWorldForSuite();
  beforeAll(() => initI18n("en"));
  afterEach(() => {
    cleanup();
    worldOf().host.failOpener(false);
    delete (window as { __quorvaneHost?: unknown }).__quorvaneHost;
    delete (window as { webkit?: unknown }).webkit;
    vi.restoreAllMocks();
  });

  it.each([
    ["the opener works", false, false, { opened: 1, tab: 0, shown: false }],
    ["headless, the opener fails", true, false, { opened: 1, tab: 1, shown: false }],
    ["the desktop window, the opener fails", true, true, { opened: 1, tab: 0, shown: true }],
  ])("%s", async (_name, failing, desktop, expected) => {
    const world = worldOf();
    world.allegro.answer("POST /auth/oauth/device", { body: { device_code: "D", user_code: "QWE-RTY", verification_uri_complete: CONSENT, expires_in: 600, interval: 5 } });
    world.host.failOpener(failing);
    if (desktop) Object.assign(window, { __quorvaneHost: {}, webkit: { messageHandlers: { quorvane: { postMessage: () => undefined } } } });
    const tab = vi.spyOn(window, "open").mockImplementation(() => null);
    vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.spyOn(console, "info").mockImplementation(() => {});
    const before = world.host.opened().length;
    render(<ToastProvider><SignIn /></ToastProvider>);
    fireEvent.click(screen.getByRole("button", { name: "go" }));
    await screen.findByText("QWE-RTY");
    await waitFor(() => expect(world.host.opened().length - before).toBe(expected.opened));
    expect(world.host.opened().at(-1)).toEqual([CONSENT]);
    await waitFor(() => expect(tab.mock.calls.length).toBe(expected.tab));
    if (expected.tab) expect(tab.mock.calls[0]).toEqual([CONSENT, "_blank", "noopener,noreferrer"]);
    if (expected.shown) {
      await screen.findByText(CONSENT);
      const writeText = vi.fn(async () => undefined);
      Object.assign(navigator, { clipboard: { writeText } });
      fireEvent.click(screen.getByRole("button", { name: "Copy address" }));
      await waitFor(() => expect(writeText).toHaveBeenCalledWith(CONSENT));
      await screen.findByRole("button", { name: "Copied" });
    } else {
      expect(screen.queryByTestId("consent-address")).toBeNull();
    }
  });
});
