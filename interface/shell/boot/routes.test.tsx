// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { cleanup, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { startHeadlessHost, type HeadlessHost } from "../testing/headlessHost";
import { insertUser } from "../testing/testDb";
import { initI18n } from "../i18n/i18n";
import pl from "../i18n/pl.json";
import { AuthProvider } from "../auth/AuthProvider";
import { saveSession } from "../auth/session";
import { setPermissionCache } from "../permissions/permissions";
import { GlobalDrawerProvider, useGlobalDrawer } from "../drawer/GlobalDrawer";
import { ConfirmProvider, ToastProvider } from "../notices";
import { AppRoutes } from "./AppRoutes";
import { pageRoutes, redirects } from "./pageRoutes";

let host: HeadlessHost;
const ids: Record<string, string> = {};
beforeAll(async () => {
  initI18n("pl");
  host = await startHeadlessHost();
  ids.admin = await insertUser("route-admin", "admin");
  ids.viewer = await insertUser("route-viewer", "viewer");
});
afterAll(async () => host?.stop());
afterEach(() => {
  cleanup();
  setPermissionCache(null);
  // The drawer remembers being open; every case starts with it closed.
  localStorage.removeItem("quorvane:global-drawer-open");
});

function Probe() {
  const location = useLocation();
  const drawer = useGlobalDrawer();
  return (
    <output data-testid="where">
      {location.pathname + location.search}|{drawer.isOpen ? drawer.channel : "closed"}
    </output>
  );
}

function renderAt(path: string, who: "admin" | "viewer") {
  saveSession({ id: ids[who], username: who, display_name: who, language: "pl", role: who, created_at: "" });
  render(
    <MemoryRouter initialEntries={[path]}>
      <AuthProvider>
        <ToastProvider>
          <ConfirmProvider>
            <GlobalDrawerProvider>
              <AppRoutes />
              <Probe />
            </GlobalDrawerProvider>
          </ConfirmProvider>
        </ToastProvider>
      </AuthProvider>
    </MemoryRouter>,
  );
}

const where = () => screen.getByTestId("where").textContent;

describe("route table", () => {
  it("has the 32 pages and 16 fixed redirects", () => {
    expect(pageRoutes).toHaveLength(32);
    expect(new Set(pageRoutes.map((r) => r.path)).size).toBe(32);
    expect(redirects).toHaveLength(16);
  });

  it.each([
    ["/slicer/abc", "/slicers?printer=abc|closed"],
    ["/slicer", "/slicers|closed"],
    ["/print-queue", "/schedule?tab=queue|closed"],
    ["/no/such/page", "/|closed"],
    ["/home", "/|closed"],
    ["/audit-log", "/|activity"],
    ["/notes", "/|notes"],
  ])("%s lands on %s", async (path, expected) => {
    renderAt(path, "admin");
    // "/" loads the dashboard's module on its first visit, which takes a while on a busy machine.
    await waitFor(() => expect(where()).toBe(expected));
  });

  it("loads a page on its first visit and shows its title", async () => {
    renderAt("/print-jobs", "admin");
    expect(await screen.findByRole("heading", { name: pl.modules.print_jobs.name })).toBeTruthy();
  });

  it("shows a viewer the no-access state for a module seeded 'none', and its pages otherwise", async () => {
    renderAt("/finance", "viewer");
    expect(await screen.findByTestId("no-access")).toBeTruthy();
    cleanup();
    renderAt("/orders", "viewer");
    // The orders page is a module of its own, loaded on this first visit.
    expect(await screen.findByRole("heading", { name: pl.modules.orders.name })).toBeTruthy();
  });

  it("keeps a viewer's drawer closed on a channel the viewer may not open", async () => {
    renderAt("/audit-log", "viewer");
    await waitFor(() => expect(where()).toBe("/|closed"));
  });
});
