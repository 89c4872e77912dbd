// @vitest-environment jsdom
// The failure-detection section on a real database and a loopback server:
// filling from the stored settings with a connection test, saving (the key
// never shown again, the poller restarted), and the connection test's states.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { AuthProvider } from "../../shell/auth/AuthProvider";
import { saveSession } from "../../shell/auth/session";
import { query } from "../../shell/data/db";
import { initI18n, setLanguage } from "../../shell/i18n";
import { ToastProvider } from "../../shell/notices/ToastProvider";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { startRecordingPeer, type RecordingPeer } from "../../shell/testing/recordingPeer.mjs";
import { insertUser } from "../../shell/testing/testDb";
import { isPollingActive, stopPolling } from "./failureDetectionPoller";
import { resetBackoff, saveObicoConfig } from "./obicoClient";
import { decryptToken } from "../clouds/tokenCipher";
import ObicoSettingsSection from "./ObicoSettingsSection";

describe.skipIf(!hostAvailable())(`failure-detection settings section (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let server: RecordingPeer;
  beforeAll(async () => {
    initI18n("en");
    host = await startHeadlessHost();
    server = await startRecordingPeer({
      fallback: (req) => (req.headers.authorization === "Token good-key" ? { body: [] } : { status: 401 }),
    });
  });
  afterAll(async () => {
    stopPolling();
    await server?.close();
    await host?.stop();
  });
  afterEach(() => {
    cleanup();
    stopPolling();
    resetBackoff(server.origin);
  });

  async function mount() {
    const id = await insertUser(`obico${Math.random().toString(36).slice(2, 8)}`);
    setLanguage("en");
    saveSession({ id, username: "obico", display_name: null, language: "en", role: "admin", created_at: "" });
    render(
      <MemoryRouter>
        <AuthProvider>
          <ToastProvider>
            <ObicoSettingsSection />
          </ToastProvider>
        </AuthProvider>
      </MemoryRouter>,
    );
    await screen.findByText("Print failure detection (Obico)");
  }
  const field = (name: string) => document.querySelector<HTMLInputElement>(`[name="${name}"]`)!;
  const toasts = () => screen.queryAllByTestId("toast").map((el) => el.textContent);

  it("saves trimmed settings with the key sealed, never shows the key, and starts the poller", async () => {
    await saveObicoConfig({ server_url: "", api_key: "", polling_interval_s: 15, auto_pause_threshold: 0.9, enabled: false });
    await mount();
    fireEvent.click(screen.getByRole("button", { name: "Test connection" }));
    await waitFor(() => expect(toasts()).toContain("Fill in URL and API key"));
    fireEvent.change(field("obico_server_url"), { target: { value: `  ${server.origin}/  ` } });
    fireEvent.change(field("obico_api_key"), { target: { value: " good-key " } });
    fireEvent.change(field("obico_polling_interval"), { target: { value: "3" } });
    fireEvent.blur(field("obico_polling_interval"));
    expect(field("obico_polling_interval").value).toBe("5");
    fireEvent.change(field("obico_auto_pause_threshold"), { target: { value: "0.75" } });
    expect(screen.getByText("Auto-pause threshold: 75%")).toBeTruthy();
    fireEvent.click(field("obico_enabled"));
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await waitFor(() => expect(toasts()).toContain("Settings saved"));
    const rows = new Map(
      (await query<{ config_key: string; config_value: string }>("SELECT config_key, config_value FROM integrations_config WHERE service_name = 'obico'")).map((r) => [r.config_key, r.config_value]),
    );
    expect(Object.fromEntries([...rows].filter(([k]) => k !== "api_key"))).toEqual({
      server_url: `${server.origin}/`, polling_interval_s: "5", auto_pause_threshold: "0.75", enabled: "1",
    });
    expect(await decryptToken(rows.get("api_key")!)).toBe("good-key");
    expect(field("obico_api_key").value).toBe("");
    expect(document.body.innerHTML).not.toContain("good-key");
    await waitFor(() => expect(isPollingActive()).toBe(true));

    fireEvent.click(screen.getByRole("button", { name: "Test connection" }));
    await screen.findByText("● Connected");
    expect(server.requests.at(-1)?.headers.authorization).toBe("Token good-key");
  });

  it("fills from stored settings and tests at once, showing a refused key as disconnected", async () => {
    await saveObicoConfig({ server_url: server.origin, api_key: "stale-key", polling_interval_s: 30, auto_pause_threshold: 0.9, enabled: true });
    await mount();
    await screen.findByText("● Disconnected");
    expect(field("obico_server_url").value).toBe(server.origin);
    expect(field("obico_polling_interval").value).toBe("30");
    expect(field("obico_enabled").checked).toBe(true);
    expect(field("obico_api_key").value).toBe("");
  });
});
