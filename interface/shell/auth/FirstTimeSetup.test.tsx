// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { cleanup, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { startHeadlessHost, type HeadlessHost } from "../testing/headlessHost";
import { initI18n } from "../i18n/i18n";
import pl from "../i18n/pl.json";
import { query } from "../data/db";
import { createAccount, type AccountSummary } from "./accounts";
import { FirstTimeSetup } from "./FirstTimeSetup";
import { waitUntil } from "../testing/waitDeadline";

let host: HeadlessHost;
beforeAll(async () => {
  initI18n("pl");
  host = await startHeadlessHost();
  await createAccount("taken", "Str0ngPassw0rd", "");
});
afterAll(async () => host?.stop());
afterEach(cleanup);

async function submit(
  fields: { username: string; password: string; confirmation: string },
  onAccountsFound?: (accounts: AccountSummary[]) => void,
) {
  const onCreated = vi.fn();
  render(<FirstTimeSetup onCreated={onCreated} onAccountsFound={onAccountsFound} />);
  const user = userEvent.setup();
  if (fields.username) await user.type(screen.getByPlaceholderText(pl.auth.usernamePlaceholder), fields.username);
  if (fields.password) await user.type(screen.getByPlaceholderText(pl.auth.newPasswordPlaceholder), fields.password);
  if (fields.confirmation) await user.type(screen.getByPlaceholderText(pl.auth.confirmPasswordPlaceholder), fields.confirmation);
  await user.click(screen.getByRole("button"));
  return onCreated;
}

describe("FirstTimeSetup", () => {
  const strong = "Abcdefghijk12";
  it.each([
    { name: "blank user name", username: "   ", password: strong, confirmation: strong, text: pl.auth.usernameRequired },
    { name: "two-letter user name", username: " ab ", password: strong, confirmation: strong, text: pl.auth.usernameTooShort },
    { name: "7-character password", username: "admin", password: "Ab1defg", confirmation: "Ab1defg", text: pl.authPicker.password_too_short },
    { name: "12 lower-case letters", username: "admin", password: "abcdefghijkl", confirmation: "abcdefghijkl", text: pl.authPicker.password_weak },
    { name: "different confirmation", username: "admin", password: strong, confirmation: strong + "x", text: pl.auth.passwordMismatch },
    { name: "a taken user name", username: "Taken", password: strong, confirmation: strong, text: pl.auth.usernameTaken },
  ])("refuses a $name with its text", async ({ username, password, confirmation, text }) => {
    const onCreated = await submit({ username, password, confirmation });
    expect(await screen.findByRole("alert")).toHaveProperty("textContent", `⚠️ ${text}`);
    expect(onCreated).not.toHaveBeenCalled();
  });

  // The hint under the field once said six characters while ten of three kinds are checked.
  it.each([
    { password: "Abcdefgh1", created: false }, // nine characters
    { password: "abcdefgh12", created: false }, // ten, two kinds
    { password: "Abcdefgh12", created: true }, // ten, three kinds: exactly what the hint asks
  ])("the password hint states the checked rule: $password is created: $created", async ({ password, created }) => {
    const username = `hint-${password.toLowerCase()}`;
    const onCreated = await submit({ username, password, confirmation: password });
    const field = screen.getByPlaceholderText(pl.auth.newPasswordPlaceholder);
    // The rule describes the field; the field's name is the label alone.
    expect(screen.getByLabelText(pl.auth.password)).toBe(field);
    expect(document.getElementById(field.getAttribute("aria-describedby")!)?.textContent).toBe(pl.auth.passwordRule);
    expect(pl.auth.passwordRule).toMatch(/10/);
    if (created) await waitUntil(() => expect(onCreated).toHaveBeenCalledTimes(1));
    else expect((await screen.findByRole("alert")).textContent).toMatch(/^⚠️ /);
    expect(onCreated).toHaveBeenCalledTimes(created ? 1 : 0);
  });

  it("creates the administrator with trimmed names", async () => {
    const onCreated = await submit({ username: " Boss ", password: strong, confirmation: strong });
    await waitUntil(() => expect(onCreated).toHaveBeenCalledTimes(1));
    expect(onCreated.mock.calls[0][0]).toMatchObject({ username: "boss", role: "admin" });
  });

  it("creates nothing and hands over the accounts when the list could not be read at first but accounts exist", async () => {
    const onAccountsFound = vi.fn();
    const onCreated = await submit({ username: "intruder", password: strong, confirmation: strong }, onAccountsFound);
    await waitUntil(() => expect(onAccountsFound).toHaveBeenCalledTimes(1));
    expect(onAccountsFound.mock.calls[0][0].map((a: AccountSummary) => a.username)).toContain("taken");
    expect(onCreated).not.toHaveBeenCalled();
    expect(await query("SELECT id FROM users WHERE username = 'intruder'")).toEqual([]);
  });
});
