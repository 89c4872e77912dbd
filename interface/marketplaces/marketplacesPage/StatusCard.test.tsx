// @vitest-environment jsdom
// The authorize button answers at once: busy while the sign-in's first request
// is out (a slow or unreachable service), usable again once it has ended.
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import { initI18n } from "../../shell/i18n";
import { StatusCard } from "./StatusCard";

function renderCard(onAuthorize: () => Promise<void>) {
  render(
    <StatusCard
      state="configured" canEdit authorizeLabel="Authorize" showAuthorize refreshing={false}
      onConfigure={() => undefined} onAuthorize={onAuthorize} onRefresh={() => undefined} onNewListing={() => undefined}
    />,
  );
  return screen.getByRole("button", { name: "Authorize" });
}

describe("status card's authorize button", () => {
  beforeAll(() => initI18n("en"));
  afterEach(cleanup);

  it("is busy, and takes no second click, until the request has ended", async () => {
    let settle = () => undefined as void;
    let clicks = 0;
    const button = renderCard(() => {
      clicks += 1;
      return new Promise<void>((ok) => (settle = ok));
    });
    fireEvent.click(button);
    expect(button).toHaveProperty("disabled", true);
    expect(button.getAttribute("aria-busy")).toBe("true");
    fireEvent.click(button);
    expect(clicks).toBe(1);
    await act(async () => {
      settle();
      await Promise.resolve();
    });
    expect(button).toHaveProperty("disabled", false);
    expect(button.getAttribute("aria-busy")).toBe("false");
  });
});
