// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { cleanup, fireEvent, screen, waitFor, within } from "@testing-library/react";
import { renderSignedIn } from "../testing/renderSignedIn";
import { startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { countRows, insertUser } from "../../shell/testing/testDb";
import { initI18n } from "../../shell/i18n";
import { setPermissionCache } from "../../shell/permissions/permissions";
import { query } from "../../shell/data/db";
import UsersPage from "./UsersPage";

let host: HeadlessHost;
const ids: Record<string, string> = {};
beforeAll(async () => {
  initI18n("en");
  host = await startHeadlessHost();
  ids.admin = await insertUser("boss", "admin");
  ids.operator = await insertUser("hand", "operator");
}, 30_000);
afterAll(async () => host?.stop());
afterEach(() => {
  cleanup();
  setPermissionCache(null);
});

function mount(who: "admin" | "operator") {
  renderSignedIn(<UsersPage />, { id: ids[who], username: who === "admin" ? "boss" : "hand", role: who });
}

describe("users page", () => {
  it("shows an operator only the no-access card", async () => {
    mount("operator");
    await screen.findByTestId("users-no-access");
    expect(screen.queryByRole("table")).toBeNull();
    expect(screen.queryByRole("button", { name: /Add user/ })).toBeNull();
  });

  it("adds an account through the dialog, keeping the typing after a refusal", async () => {
    mount("admin");
    await screen.findByTestId("account-hand");
    fireEvent.click(screen.getByRole("button", { name: /Add user/ }));
    const dialog = within(await screen.findByRole("dialog"));
    fireEvent.change(dialog.getByLabelText(/User name/), { target: { value: "Hand" } });
    fireEvent.change(dialog.getByLabelText(/Password/), { target: { value: "abcd" } });
    fireEvent.click(dialog.getByRole("button", { name: "Add user" }));
    // The password's own name stays short; the rule and the refusal describe it.
    const password = dialog.getByLabelText("Password *");
    await waitFor(() => expect(password.getAttribute("aria-invalid")).toBe("true"));
    expect(dialog.getByRole("alert").textContent).toBe("The password needs at least 10 characters.");
    expect(password.getAttribute("aria-describedby")).toContain(dialog.getByRole("alert").id);
    fireEvent.change(password, { target: { value: "Pakowanie-2026" } });
    fireEvent.click(dialog.getByRole("button", { name: "Add user" }));
    await dialog.findByText("This user name is already taken.");
    expect((dialog.getByLabelText(/User name/) as HTMLInputElement).value).toBe("Hand");
    fireEvent.change(dialog.getByLabelText(/User name/), { target: { value: "Packer" } });
    fireEvent.change(dialog.getByLabelText(/^Role/), { target: { value: "viewer" } });
    fireEvent.click(dialog.getByRole("button", { name: "Add user" }));
    await screen.findByTestId("account-packer");
    expect(await query("SELECT role, display_name FROM users WHERE username = 'packer'")).toEqual([{ role: "viewer", display_name: "Packer" }]);
    expect(screen.queryByRole("dialog")).toBeNull();
    expect(screen.getByTestId("account-boss").textContent).toContain("(you)");
  });

  it("sets a system's level for a role from the permissions panel", async () => {
    mount("admin");
    fireEvent.click(await screen.findByTestId("account-hand"));
    const choice = (await screen.findByLabelText("Printer fleet: Viewer")) as HTMLSelectElement;
    fireEvent.change(choice, { target: { value: "full" } });
    await screen.findByText("Modules updated: 6");
    await waitFor(() => expect((screen.getByLabelText("Printer fleet: Viewer") as HTMLSelectElement).value).toBe("full"));
    expect(await countRows("default_permissions", "role = 'viewer' AND level = 'full'")).toBe(6);
  });
});
