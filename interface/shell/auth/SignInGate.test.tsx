// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { act, cleanup, render, screen, waitFor } from "@testing-library/react";
import { startHeadlessHost, type HeadlessHost } from "../testing/headlessHost";
import { initI18n } from "../i18n/i18n";
import { AuthProvider, useAuth } from "./AuthProvider";
import { createAccount } from "./accounts";
import { earlyAccounts, forgetEarlyAccounts, readAccountsEarly } from "./accountList";
import { SESSION_KEY, type SessionUser } from "./session";
import { SignInGate } from "./SignInGate";

let host: HeadlessHost;
beforeAll(async () => {
  initI18n("pl");
  host = await startHeadlessHost();
});
afterAll(async () => host?.stop());
afterEach(() => {
  cleanup();
  drawn.mockReset();
  forgetEarlyAccounts();
  localStorage.clear();
});

let auth: ReturnType<typeof useAuth> | null = null;
const drawn = vi.fn();
function Gate() {
  auth = useAuth();
  return auth.user ? <p data-testid="signed-in" /> : <SignInGate onScreenDrawn={drawn} />;
}
const gateOf = (container: HTMLElement) => container.querySelector(".sign-in-gate")?.getAttribute("data-state");
const mountGate = () =>
  render(
    <AuthProvider>
      <Gate />
    </AuthProvider>,
  ).container;

describe("the first sign-in screen", () => {
  it("is drawn in the first render from the page's early read of the accounts", async () => {
    readAccountsEarly();
    await earlyAccounts()!.answer;
    const container = mountGate();
    // No loading screen and no read of its own first: the form is there at once.
    expect(gateOf(container)).toBe("first-time");
    expect(container.querySelector("form.first-time-setup")).not.toBeNull();
    // Told once, after the frame that shows it: the signed-in shell is fetched then.
    await waitFor(() => expect(drawn).toHaveBeenCalledTimes(1));
  });

  it("reads the accounts again after a sign-in: the page's early read no longer holds", async () => {
    readAccountsEarly();
    await earlyAccounts()!.answer;
    const container = mountGate();
    expect(gateOf(container)).toBe("first-time");
    const made = await createAccount("gate-admin", "Str0ngPassw0rd", "Gate Admin");
    if (!made.ok) throw new Error(made.error);
    act(() => auth!.setUser(made.user));
    await screen.findByTestId("signed-in");
    act(() => auth!.logout());
    // The early read said "no accounts": drawn from it, the gate would offer a second administrator.
    await screen.findByRole("button", { name: /Gate Admin/ });
    expect(gateOf(container)).toBe("picker");
  });

  it("waits for the stored session's check before it draws anything else", async () => {
    const stored: SessionUser = { id: "gone", username: "gone", display_name: null, language: "pl", role: "admin", created_at: "" };
    localStorage.setItem(SESSION_KEY, JSON.stringify(stored));
    readAccountsEarly();
    const container = mountGate();
    expect(screen.getByTestId("loading-screen")).toBeTruthy();
    expect(drawn).not.toHaveBeenCalled();
    // The account is gone: the session is cleared and the sign-in screens follow.
    await screen.findByRole("button", { name: /Gate Admin/ });
    expect(gateOf(container)).toBe("picker");
    expect(localStorage.getItem(SESSION_KEY)).toBeNull();
  });
});
