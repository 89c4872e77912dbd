// @vitest-environment jsdom
// The lasting bar a page shows once its host connection is gone for good.
import { afterEach, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { HostClient } from "../host/client";
import type { Transport } from "../host/transport";
import { initI18n } from "../i18n/i18n";
import pl from "../i18n/pl.json";
import { ConnectionLostBanner } from "./ConnectionLostBanner";

/** A transport that opens at once and closes when told to. */
function droppable(): Transport & { drop(): void } {
  let closeHandler: (reason: string) => void = () => {};
  return {
    send: () => {},
    onMessage: () => {},
    onOpen: (h) => queueMicrotask(h),
    onClose: (h) => void (closeHandler = h),
    close: () => {},
    drop: () => closeHandler("bridge connection closed"),
  };
}

describe("ConnectionLostBanner", () => {
  afterEach(cleanup);

  it("shows nothing while connected, then the reload bar once the attempts to reconnect ran out", async () => {
    initI18n("pl");
    const first = droppable();
    const client = new HostClient(first, { connect: () => { const t = droppable(); queueMicrotask(() => t.drop()); return t; }, delaysMs: [0] });
    render(<ConnectionLostBanner client={client} />);
    await act(async () => {});
    expect(screen.queryByRole("alert")).toBeNull();

    await act(async () => {
      first.drop();
      await new Promise((r) => setTimeout(r, 20));
    });
    expect(screen.getByRole("alert").textContent).toContain(pl.common.connectionLost);
    const reload = vi.fn();
    vi.stubGlobal("location", { ...window.location, reload });
    fireEvent.click(screen.getByRole("button", { name: pl.common.reloadPage }));
    expect(reload).toHaveBeenCalledOnce();
    vi.unstubAllGlobals();
  });
});
