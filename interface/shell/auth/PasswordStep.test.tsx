// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { initI18n } from "../i18n/i18n";
import pl from "../i18n/pl.json";
import { SignInLockout } from "./lockout";
import { PasswordStep } from "./PasswordStep";

const signIn = vi.hoisted(() => vi.fn());
vi.mock("./accounts", () => ({ signIn }));

beforeAll(() => initI18n("pl"));
afterEach(() => {
  cleanup();
  signIn.mockReset();
});

const account = { id: "a1", username: "admin", display_name: "Admin", role: "admin", avatar_path: null };

function mount(lockout: SignInLockout) {
  const onBack = vi.fn();
  const onSignedIn = vi.fn();
  const view = render(<PasswordStep account={account} lockout={lockout} onBack={onBack} onSignedIn={onSignedIn} />);
  const field = () => screen.getByPlaceholderText(pl.auth.passwordPlaceholder) as HTMLInputElement;
  const attempt = async (password: string) => {
    fireEvent.change(field(), { target: { value: password } });
    fireEvent.submit(field().form!);
    await waitFor(() => expect(screen.getByRole("button", { name: pl.auth.login })).toBeTruthy());
  };
  return { view, field, attempt, onBack, onSignedIn };
}

describe("PasswordStep", () => {
  it("locks at the fifth wrong password, stays locked when mounted again, and counts no failed check", async () => {
    let now = 0;
    const lockout = new SignInLockout(() => now);
    signIn.mockResolvedValue({ ok: false, error: "invalidCredentials" });
    const first = mount(lockout);
    await first.attempt("bad");
    expect(screen.getByRole("alert").textContent).toBe(pl.auth.wrongPassword);
    expect(first.field().value).toBe("");

    signIn.mockRejectedValueOnce(new Error("database is locked"));
    await first.attempt("bad");
    expect(lockout.state("a1").failures).toBe(1); // the check could not run: not counted

    for (let i = 0; i < 4; i++) await first.attempt("bad");
    expect(screen.getByTestId("lock-message").textContent).toBe(pl.auth.locked.replace("{{seconds}}", "60"));
    expect(first.field().disabled).toBe(true);

    // Going back and choosing the account again (a new step) keeps the lock.
    fireEvent.keyDown(window, { key: "Escape" });
    expect(first.onBack).toHaveBeenCalled();
    cleanup();
    const again = mount(lockout);
    expect(again.field().disabled).toBe(true);
    signIn.mockClear();
    fireEvent.submit(again.field().form!);
    expect(signIn).not.toHaveBeenCalled();

    now = 60_000;
    cleanup();
    const later = mount(lockout);
    expect(later.field().disabled).toBe(false);
    await later.attempt("bad");
    expect(screen.getByRole("alert").textContent).toBe(pl.auth.wrongPassword);
  });

  it("refuses an empty field and signs in with the right password", async () => {
    const lockout = new SignInLockout(() => 0);
    const user = { id: "a1", username: "admin" };
    signIn.mockResolvedValue({ ok: true, user });
    const step = mount(lockout);
    fireEvent.submit(step.field().form!);
    expect(signIn).not.toHaveBeenCalled();
    await step.attempt("right");
    expect(step.onSignedIn).toHaveBeenCalledWith(user);
  });
});
