// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { renderSignedIn } from "../testing/renderSignedIn";
import { startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { initI18n, setLanguage } from "../../shell/i18n";
import { setPermissionCache } from "../../shell/permissions/permissions";
import { execute, query } from "../../shell/data/db";
import { getWizardState, needsFirstRunWizard, resetWizardState, saveStepCompletion } from "../firstRun";
import WizardPage from "./WizardPage";
import { RELOAD_DELAY_MS } from "./steps/SummaryStep";

let host: HeadlessHost;
const ids: Record<string, string> = {};
beforeAll(async () => {
  initI18n("en");
  host = await startHeadlessHost();
  ids.admin = await insertUser("wiz-admin", "admin");
  ids.operator = await insertUser("wiz-operator", "operator");
  // Operators here may open the wizard.
  await execute("INSERT INTO default_permissions (module, role, level) VALUES ('wizard', 'operator', 'view') ON CONFLICT (module, role) DO UPDATE SET level = 'view'");
}, 30_000);
afterAll(async () => host?.stop());
afterEach(() => {
  cleanup();
  setPermissionCache(null);
});

function mount(who: "admin" | "operator") {
  renderSignedIn(<WizardPage />, { id: ids[who], username: `wiz-${who}`, role: who });
}

const stepLine = () => screen.getByTestId("wizard-step").textContent;
const next = async () => fireEvent.click(await screen.findByRole("button", { name: "Next" }));
// An administrator exists, so the account step passes by itself and is not counted: nine steps.
const atStep = (n: number) => waitFor(() => expect(stepLine()).toBe(`Step ${n} of 9`));

describe("wizard page", () => {
  it("resumes where it was left, and an operator passes the account step without a form", async () => {
    await resetWizardState();
    await saveStepCompletion(0);
    mount("operator");
    // The account step moves on by itself (an administrator exists) and the company step reads 2.
    await atStep(2);
    expect(screen.queryByPlaceholderText("np. admin")).toBeNull();
  });

  it("runs to the end: Enter saves the company, a bad cost stops, skips are kept, the marker is written", async () => {
    await resetWizardState();
    mount("admin");
    await atStep(1);
    fireEvent.click(await screen.findByRole("button", { name: /Deutsch/ }));
    await waitFor(() => expect(localStorage.getItem("quorvane:lang")).toBe("de"));
    setLanguage("en");
    await next();
    await atStep(2);
    const name = await screen.findByLabelText("Name (optional)");
    fireEvent.change(name, { target: { value: "Print Farm" } });
    fireEvent.change(screen.getByLabelText("NIP"), { target: { value: "123" } });
    fireEvent.keyDown(name, { key: "Enter" });
    await screen.findByText("NIP: nip_length");
    fireEvent.change(screen.getByLabelText("NIP"), { target: { value: "" } });
    fireEvent.keyDown(name, { key: "Enter" });
    await atStep(3);
    expect(await query("SELECT company_name FROM company_info WHERE user_id = ?", [ids.admin])).toEqual([{ company_name: "Print Farm" }]);
    // The slicer search runs first; the step can be skipped at once.
    fireEvent.click(await screen.findByRole("button", { name: "Skip" }));
    await atStep(4);
    await screen.findByText("First printer");
    fireEvent.click(await screen.findByRole("button", { name: "Skip" }));
    await atStep(5);
    await screen.findByText("Cloud accounts");
    await next();
    await atStep(6);
    fireEvent.change(await screen.findByLabelText("Labour rate (PLN/h)"), { target: { value: "-3" } });
    await next();
    await screen.findByText("Values cannot be negative.");
    fireEvent.change(screen.getByLabelText("Labour rate (PLN/h)"), { target: { value: "40" } });
    await next();
    await atStep(7);
    await screen.findByLabelText("Warehouse name");
    await next();
    await atStep(8);
    await screen.findByLabelText("Automatic backup");
    await next();
    await atStep(9);
    fireEvent.click(await screen.findByRole("button", { name: "Finish" }));
    await waitFor(async () => expect(await needsFirstRunWizard()).toBe(false));
    const state = await getWizardState();
    expect([state?.completed, JSON.parse(state!.skipped_steps)]).toEqual([1, [3, 4]]);
    expect(await query("SELECT labor_cost_hour FROM pricing_defaults WHERE id = 1")).toEqual([{ labor_cost_hour: 40 }]);
    // ... and where every cost reads it: the account's own settings.
    expect(await query("SELECT labor_rate_per_hour FROM settings WHERE user_id = ?", [ids.admin])).toEqual([{ labor_rate_per_hour: 40 }]);
    expect(await query("SELECT COUNT(*) AS n FROM warehouses WHERE user_id = ?", [ids.admin])).toEqual([{ n: 1 }]);
    // The finished wizard reloads the window a moment later, past its own unmounting: that
    // moment passes while the test's window is still there.
    await new Promise((resolve) => setTimeout(resolve, RELOAD_DELAY_MS * 3));
  }, 60_000);
});
