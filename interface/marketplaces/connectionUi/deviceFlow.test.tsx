// @vitest-environment jsdom
// The Allegro sign-in as the page runs it, on a fake poll clock against the
// loopback Allegro: the poll period from the code's interval, leaving the
// page ending the polls, and a late answer after Cancel dropped.
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { initI18n } from "../../shell/i18n";
import { ToastProvider } from "../../shell/notices/ToastProvider";
import { hostAvailable, quorvaneBinary } from "../../shell/testing/headlessHost";
import type { AllegroConfig } from "../allegroClient";
import { useAllegroDeviceFlow } from "../allegro/useAllegroDeviceFlow";
import { marketplaceWorldForSuite } from "../testing/marketplacePeers";
import { AllegroWaitingCard } from "./AllegroDeviceCards";

const config: AllegroConfig = { client_id: "cid", client_secret: "sec", access_token: null, refresh_token: null, token_expires_at: null, sandbox: false, enabled: true };
const TOKEN = "POST /auth/oauth/token";
const realWait = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms));
async function until(check: () => boolean, what: string) {
  for (let i = 0; i < 200; i++) {
    if (check()) return;
    await realWait(25);
  }
  throw new Error(`timed out waiting for ${what}`);
}

function SignIn({ onTokens }: { onTokens(): void }) {
  const flow = useAllegroDeviceFlow(async () => onTokens());
  return (
    <>
      <button type="button" onClick={() => void flow.start(config)}>go</button>
      <AllegroWaitingCard flow={flow} />
    </>
  );
}

describe.skipIf(!hostAvailable())(`Allegro device flow on the page (needs ${quorvaneBinary()})`, () => {
  const worldOf = marketplaceWorldForSuite();
  beforeAll(() => initI18n("en"));
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
    vi.restoreAllMocks();
  });

  async function begin(interval: number | undefined, onTokens = vi.fn()) {
    const world = worldOf();
    world.allegro.answer("POST /auth/oauth/device", { body: { device_code: "D", user_code: "WXY-Z", verification_uri_complete: "https://allegro.pl/x", expires_in: 600, interval } });
    vi.spyOn(console, "info").mockImplementation(() => {});
    vi.spyOn(console, "warn").mockImplementation(() => {});
    vi.useFakeTimers({ toFake: ["setInterval", "clearInterval"] });
    const view = render(<ToastProvider><SignIn onTokens={onTokens} /></ToastProvider>);
    fireEvent.click(screen.getByRole("button", { name: "go" }));
    await until(() => screen.queryByText("WXY-Z") !== null, "the code");
    return { world, view, polls: () => world.allegro.requestsTo(TOKEN).length };
  }

  it.each([
    [undefined, 10_000], [5, 10_000], [15, 15_000],
  ])("interval %s polls every %i ms, and leaving the page stops it", async (interval, period) => {
    const { world, view, polls } = await begin(interval);
    world.allegro.answer(TOKEN, { status: 400, body: { error: "authorization_pending" } });
    vi.advanceTimersByTime(period - 1);
    await realWait(200);
    expect(polls()).toBe(0);
    vi.advanceTimersByTime(1);
    await until(() => polls() === 1, "the first poll");
    vi.advanceTimersByTime(period);
    await until(() => polls() === 2, "the second poll");
    view.unmount();
    vi.advanceTimersByTime(period * 5);
    await realWait(300);
    expect(polls()).toBe(2);
  });

  it("drops an answer that comes after Cancel", async () => {
    const onTokens = vi.fn();
    let release!: () => void;
    const held = new Promise<void>((resolve) => (release = resolve));
    const { world, polls } = await begin(5, onTokens);
    world.allegro.answer(TOKEN, async () => {
      await held;
      return { body: { access_token: "late", refresh_token: "r", expires_in: 60 } };
    });
    vi.advanceTimersByTime(10_000);
    await until(() => polls() === 1, "the poll");
    fireEvent.click(screen.getByRole("button", { name: "Cancel" }));
    release();
    await realWait(500);
    expect(onTokens).not.toHaveBeenCalled();
    expect(screen.queryByText("Connected to Allegro")).toBeNull();
    expect(screen.queryByText("WXY-Z")).toBeNull();
  });
});
