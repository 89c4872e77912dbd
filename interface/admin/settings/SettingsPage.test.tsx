// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { initI18n, setLanguage, type Language } from "../../shell/i18n";
import { AuthProvider } from "../../shell/auth/AuthProvider";
import { saveSession } from "../../shell/auth/session";
import { setPermissionCache } from "../../shell/permissions/permissions";
import { ToastProvider } from "../../shell/notices/ToastProvider";
import { ConfirmProvider } from "../../shell/notices/ConfirmProvider";
import { query } from "../../shell/data/db";
import { invoke } from "../../shell/host";
import { getCompanyInfo, saveCompanyInfo } from "../../finance/companyInfo";
import { FIRST_RUN_MARKER, getWizardState, saveStepCompletion } from "../firstRun";
import SettingsPage from "./SettingsPage";
import { settingsSections, visibleSections } from "./settingsSections";

let host: HeadlessHost;
const ids: Record<string, string> = {};
beforeAll(async () => {
  initI18n("pl");
  host = await startHeadlessHost();
  ids.admin = await insertUser("settings-admin", "admin");
  ids.operator = await insertUser("settings-operator", "operator");
}, 30_000);
afterAll(async () => host?.stop());
afterEach(() => {
  cleanup();
  setPermissionCache(null);
  setLanguage("pl");
});

function Where() {
  return <output data-testid="where">{useLocation().pathname}</output>;
}

function mount(who: "admin" | "operator", language: Language = "pl") {
  setLanguage(language);
  saveSession({ id: ids[who], username: `settings-${who}`, display_name: null, language, role: who, created_at: "" });
  render(
    <MemoryRouter initialEntries={["/settings"]}>
      <AuthProvider>
        <ToastProvider>
          <ConfirmProvider>
            <SettingsPage />
            <Where />
          </ConfirmProvider>
        </ToastProvider>
      </AuthProvider>
    </MemoryRouter>,
  );
}

const drawn = () => [...document.querySelectorAll(".settings-section")].map((s) => s.getAttribute("data-testid"));

describe("settings section table", () => {
  it("lists the nineteen sections once each, in page order", () => {
    expect(settingsSections.map((s) => s.position)).toEqual(Array.from({ length: 19 }, (_, i) => i + 1));
    expect(new Set(settingsSections.map((s) => s.name)).size).toBe(19);
  });

  it.each([
    { who: "admin", language: "pl", absent: [] as string[] },
    { who: "admin", language: "en", absent: ["KsefSettingsSection"] },
    { who: "admin", language: "de", absent: ["KsefSettingsSection"] },
    { who: "operator", language: "pl", absent: ["BackupSection", "RerunWizardSection"] },
    { who: "operator", language: "de", absent: ["KsefSettingsSection", "BackupSection", "RerunWizardSection"] },
  ] as const)("for $who in $language leaves out $absent", ({ who, language, absent }) => {
    const names = visibleSections(settingsSections, { isAdmin: who === "admin", language }).map((s) => s.name);
    expect(names).toEqual(settingsSections.map((s) => s.name).filter((n) => !(absent as readonly string[]).includes(n)));
  });
});

describe("settings page", () => {
  it("draws the e-invoicing section once Polish is chosen, and stores the choice on the device and in the account", async () => {
    mount("admin", "en");
    await screen.findByTestId("profile-name");
    expect(drawn()).not.toContain("KsefSettingsSection");
    fireEvent.click(await screen.findByRole("button", { name: "Deutsch" }));
    await waitFor(async () =>
      expect((await query("SELECT language FROM users WHERE id = ?", [ids.admin]))[0].language).toBe("de"),
    );
    expect(localStorage.getItem("quorvane:lang")).toBe("de");
    expect(drawn()).not.toContain("KsefSettingsSection");
    fireEvent.click(screen.getByRole("button", { name: "Polski" }));
    await waitFor(() => expect(drawn()).toContain("KsefSettingsSection"));
    expect(screen.getByRole("button", { name: "Polski" }).getAttribute("aria-pressed")).toBe("true");
  });

  it("keeps company fields it does not show when it saves the others", async () => {
    await saveCompanyInfo(ids.admin, { company_name: "Old name", website: "https://farm.example" });
    mount("admin");
    const section = within(await screen.findByTestId("CompanyInfoSection"));
    const name = section.getByLabelText("Nazwa firmy") as HTMLInputElement;
    await waitFor(() => expect(name.value).toBe("Old name"));
    fireEvent.change(name, { target: { value: "Farma Trzy D" } });
    fireEvent.change(section.getByLabelText("Uwagi na fakturze"), { target: { value: "Split payment" } });
    fireEvent.click(section.getByRole("button", { name: "Zapisz" }));
    await screen.findByText("Zapisano ustawienia");
    const stored = await getCompanyInfo(ids.admin);
    expect([stored?.company_name, stored?.invoice_notes, stored?.website]).toEqual(["Farma Trzy D", "Split payment", "https://farm.example"]);
  });

  it("restarts the wizard for an administrator: marker removed, state reset, /wizard opened", async () => {
    const dir = await invoke<string>("path|resolve_directory", { directory: "AppData" });
    const marker = await invoke<string>("path|join", { paths: [dir, FIRST_RUN_MARKER] });
    await invoke("fs|write_text_file", { path: marker, contents: "{}" });
    await saveStepCompletion(5);
    mount("admin");
    fireEvent.click(await screen.findByRole("button", { name: "Uruchom kreator ponownie" }));
    fireEvent.click(await screen.findByRole("button", { name: "Uruchom" }));
    await waitFor(() => expect(screen.getByTestId("where").textContent).toBe("/wizard"));
    expect(await invoke<boolean>("fs|exists", { path: marker })).toBe(false);
    expect((await getWizardState())?.current_step).toBe(0);
  });

  it("shows an operator neither the backup nor the wizard restart", async () => {
    mount("operator");
    await screen.findByTestId("profile-name");
    await act(async () => {});
    expect(drawn()).toContain("KsefSettingsSection");
    expect(drawn()).not.toContain("BackupSection");
    expect(drawn()).not.toContain("RerunWizardSection");
    expect(screen.queryByRole("button", { name: "Uruchom kreator ponownie" })).toBeNull();
  });

  it("draws a section, its code and its data, only once its place comes into view", async () => {
    // The browser's watcher of what is in view, driven by the test: nothing is in view until told.
    const places: { target: Element; seen: IntersectionObserverCallback; watcher: IntersectionObserver }[] = [];
    class Watcher {
      constructor(private readonly seen: IntersectionObserverCallback) {}
      observe(target: Element) {
        places.push({ target, seen: this.seen, watcher: this as unknown as IntersectionObserver });
      }
      disconnect() {}
      unobserve() {}
      takeRecords() {
        return [];
      }
    }
    vi.stubGlobal("IntersectionObserver", Watcher);
    try {
      mount("admin");
      await waitFor(() => expect(places).toHaveLength(19));
      expect(document.querySelectorAll(".settings-section-unseen")).toHaveLength(19);
      const profile = places.find((p) => p.target.closest('[data-testid="MyProfileSection"]'))!;
      act(() => profile.seen([{ isIntersecting: true, target: profile.target } as IntersectionObserverEntry], profile.watcher));
      await screen.findByTestId("profile-name");
      expect(document.querySelectorAll(".settings-section-unseen")).toHaveLength(18);
      expect(document.querySelector('[data-testid="BackupSection"] .settings-section-unseen')).not.toBeNull();
    } finally {
      vi.unstubAllGlobals();
    }
  });
});
