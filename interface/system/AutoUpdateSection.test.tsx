// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { setHostClient } from "../shell/host";
import { resetDbForTests } from "../shell/data/db";
import { startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { initI18n, setLanguage } from "../shell/i18n";
import { ToastProvider } from "../shell/notices/ToastProvider";
import { fakeUpdateHost, type Answers } from "./testing/updateHost";
import { resetUpdaterPageForTests } from "./updateState";
import { AutoUpdateSection } from "./AutoUpdateSection";

const newer = {
  available_version: "2.2.0", changelog: "Line one\nLine two", checksum: "ab12", current_version: "2.1.0",
  download_url: "https://updates.example.invalid/q.bin", has_update: true,
};

let real: HeadlessHost;
beforeAll(async () => {
  initI18n("en");
  real = await startHeadlessHost({ install: false });
}, 30_000);
afterAll(async () => real?.stop());
beforeEach(async () => {
  setLanguage("en");
  localStorage.clear();
  resetUpdaterPageForTests();
  await real.client.invoke("sql|load", { db: "sqlite:quorvane.db" });
  await real.client.invoke("sql|execute", { db: "sqlite:quorvane.db", query: "DELETE FROM app_update_state", values: [] });
});
afterEach(() => {
  cleanup();
  setHostClient(null);
  resetDbForTests();
});

function mount(answers: Answers) {
  const calls = fakeUpdateHost(real, { "app|version": () => "2.1.0", ...answers });
  render(
    <ToastProvider>
      <AutoUpdateSection />
    </ToastProvider>,
  );
  return calls;
}

const toasts = () => screen.queryAllByTestId("toast").map((n) => n.textContent);

describe("update settings section", () => {
  it("shows the running version, never checked and ready status on a first start, without checking", async () => {
    const calls = mount({});
    await waitFor(() => expect(screen.getByTestId("update-current").textContent).toBe("2.1.0"));
    expect(screen.getByTestId("update-last-check").textContent).toBe("Never");
    expect(screen.getByTestId("update-status").textContent).toBe("Ready");
    expect(calls.filter((c) => c !== "app|version")).toEqual([]);
  });

  it.each([
    { name: "an update", answer: newer, notice: null, panel: true },
    { name: "the running version", answer: { ...newer, available_version: "2.1.0", has_update: false }, notice: "You are on the latest version", panel: false },
    { name: "an unreachable service", answer: { current_version: "2.1.0", has_update: false }, notice: "Update check failed", panel: false },
  ])("a manual check finding $name", async ({ answer, notice, panel }) => {
    mount({ check_for_update: () => answer });
    fireEvent.click(await screen.findByRole("button", { name: /Check for updates/ }));
    await waitFor(() => expect(screen.getByRole("button", { name: /Check for updates/ })).toHaveProperty("disabled", false));
    await waitFor(() => expect(toasts()).toEqual(notice ? [notice] : []));
    expect(screen.queryByText("Update 2.2.0 is available") !== null).toBe(panel);
    expect(screen.queryByRole("button", { name: /Download update/ }) !== null).toBe(panel);
    if (panel) expect(screen.getByText(/Line one/).textContent).toBe("Line one\nLine two");
    if (notice === "Update check failed") expect(screen.getByTestId("update-status").textContent).toBe("Error");
  });

  it("downloads a found update and offers the restart instead of the download", async () => {
    mount({ check_for_update: () => newer, download_update: (a) => ({ save_path: a.savePath, checksum: "AB12", size: 3 }) });
    fireEvent.click(await screen.findByRole("button", { name: /Check for updates/ }));
    fireEvent.click(await screen.findByRole("button", { name: /Download update/ }));
    await screen.findByRole("button", { name: /Restart now/ });
    expect(screen.getByText("Update ready")).toBeTruthy();
    expect(screen.queryByRole("button", { name: /Download update/ })).toBeNull();
    expect(screen.getByTestId("update-status").textContent).toBe("Ready to install");
  });
});
