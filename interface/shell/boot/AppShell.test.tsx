// @vitest-environment jsdom
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter, useLocation } from "react-router";
import { initI18n } from "../i18n/i18n";
import pl from "../i18n/pl.json";
import { ToastProvider } from "../notices/ToastProvider";
import { ConfirmProvider } from "../notices/ConfirmProvider";
import type { UpdaterOptions } from "../../system/useUpdater";
import { AppShell } from "./AppShell";

// The shell's frame is under test here; its parts are drawn as plain marks.
const auth = vi.hoisted(() => ({ user: null as null | { id: string } }));
const firstRun = vi.hoisted(() => vi.fn(async () => true));
const updater = vi.hoisted(() => ({ options: null as UpdaterOptions | null, restart: vi.fn(async () => {}) }));
vi.mock("../auth/AuthProvider", () => ({
  useAuth: () => ({ user: auth.user, setUser: () => {}, logout: () => {} }),
  LoadingScreen: () => <div data-testid="loading-screen" />,
}));
vi.mock("../auth/SignInGate", () => ({ SignInGate: () => <div data-testid="gate" /> }));
vi.mock("../../admin/firstRun", () => ({ needsFirstRunWizard: firstRun }));
vi.mock("../../system/useWebhookJobListener", () => ({ useWebhookJobListener: () => {} }));
vi.mock("../../system/useUpdater", () => ({
  useUpdater: (options: UpdaterOptions) => {
    updater.options = options;
    return { restart: updater.restart };
  },
}));
vi.mock("./useShellEffects", () => ({ useShellEffects: () => {} }));
vi.mock("./useFirstPageSignal", () => ({ useFirstPageSignal: () => {} }));
vi.mock("./AppRoutes", () => ({ AppRoutes: () => <div data-testid="routes" /> }));
vi.mock("../drawer/GlobalDrawer", () => ({ GlobalDrawer: () => null }));
vi.mock("./slots", () => ({
  Sidebar: () => null,
  TopBar: () => null,
  GlobalSearch: () => null,
  NotificationBell: () => null,
  DrawerChannels: () => null,
  useKeyboardShortcuts: () => {},
  HomeLauncher: ({ onNavigate }: { onNavigate: (to: string) => void }) => (
    <>
      <button type="button" data-testid="launcher" onClick={() => onNavigate("/stock")} />
      <button type="button" data-testid="launcher-dashboard" onClick={() => onNavigate("/")} />
    </>
  ),
}));

beforeAll(() => initI18n("pl"));
afterEach(() => {
  cleanup();
  auth.user = null;
  firstRun.mockReset();
});

function Where() {
  const l = useLocation();
  return <output data-testid="where">{l.pathname}</output>;
}

function mount(path: string) {
  return render(
    <MemoryRouter initialEntries={[path]}>
      <ToastProvider>
        <ConfirmProvider>
          <AppShell />
          <Where />
        </ConfirmProvider>
      </ToastProvider>
    </MemoryRouter>,
  );
}

const where = () => screen.getByTestId("where").textContent;

describe("signed-in shell", () => {
  it.each([
    ["a missing marker, signed out", true, null, "/", "/wizard"],
    ["a missing marker, already on the wizard", true, { id: "u1" }, "/wizard", "/wizard"],
    ["a marker in place", false, { id: "u1" }, "/stock", "/stock"],
  ])("with %s, lands on the right path", async (_what, needed, user, start, expected) => {
    firstRun.mockResolvedValue(needed);
    auth.user = user;
    mount(start);
    await waitFor(() => expect(firstRun).toHaveBeenCalledTimes(1));
    await waitFor(() => expect(where()).toBe(expected));
    expect(screen.queryByTestId("gate") !== null).toBe(user === null);
  });

  it.each([
    ["the stock page", "launcher", "/stock"],
    ["the dashboard, on '/' itself", "launcher-dashboard", "/"],
  ])("shows the home launcher on '/' until a module is chosen there, then the module area with %s", async (_what, tile, path) => {
    firstRun.mockResolvedValue(false);
    auth.user = { id: "u1" };
    mount("/");
    // The signed-in shell arrives with its own module.
    fireEvent.click(await screen.findByTestId(tile));
    await waitFor(() => expect(screen.queryByTestId("routes")).toBeTruthy());
    expect([where(), screen.queryByTestId("launcher")]).toEqual([path, null]);
  });

  it("announces an available update for 8 s and asks before restarting for a finished download", async () => {
    firstRun.mockResolvedValue(false);
    auth.user = { id: "u1" };
    vi.useFakeTimers();
    try {
      mount("/stock");
      expect(updater.options?.autoStart).toBe(true);
      act(() => updater.options!.onUpdateAvailable!({ version: "9.9.9", downloadUrl: "", checksum: "", changelog: "", releaseDate: "" }));
      expect(screen.getByTestId("toast").textContent).toContain(pl.settings.updateAvailable.replace("{{version}}", "9.9.9"));
      act(() => vi.advanceTimersByTime(7_900));
      expect(screen.queryByTestId("toast")).not.toBeNull();
      act(() => vi.advanceTimersByTime(200));
      expect(screen.queryByTestId("toast")).toBeNull();

      act(() => void updater.options!.onDownloadComplete!());
      expect(screen.getByRole("dialog").textContent).toContain(pl.settings.restartPrompt);
      await act(async () => fireEvent.click(screen.getByRole("button", { name: pl.settings.restart })));
      expect(updater.restart).toHaveBeenCalledTimes(1);
    } finally {
      vi.useRealTimers();
    }
  });
});
