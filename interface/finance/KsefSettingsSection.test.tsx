// @vitest-environment jsdom
// The e-invoicing settings section and its wizard on a real host with a
// keyring, checking tokens against the loopback stand-in of the service.
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { AuthProvider } from "../shell/auth/AuthProvider";
import { saveSession } from "../shell/auth/session";
import { initI18n } from "../shell/i18n";
import { ConfirmProvider } from "../shell/notices/ConfirmProvider";
import { ToastProvider } from "../shell/notices/ToastProvider";
import { setPermissionCache } from "../shell/permissions/permissions";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { getKsefConfig, saveKsefConfig } from "./ksefConfig";
import { decryptKsefToken, ksefTokenPassphrase } from "./ksefToken";
import KsefSettingsSection from "./KsefSettingsSection";
import { startKsefPeer, useKsefBaseUrl, type KsefPeer } from "./testing/ksefPeer";

const TOKEN = "wizard-token-4d1c";
const NIP = "5262840092";

describe.skipIf(!hostAvailable())(`the e-invoicing settings section (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let peer: KsefPeer;
  let dir: string;
  let answers: string;

  beforeAll(async () => {
    initI18n("pl");
    dir = mkdtempSync(join(tmpdir(), "quorvane-ksef-settings-"));
    answers = join(dir, "answers.json");
    writeFileSync(answers, "[]");
    host = await startHeadlessHost({ keyring: true, env: { QUORVANE_DIALOG_ANSWERS: answers } });
    peer = await startKsefPeer({ token: TOKEN, nip: NIP });
    await useKsefBaseUrl("test", peer.baseUrl);
    await useKsefBaseUrl("demo", peer.baseUrl);
  });
  afterAll(async () => {
    await peer?.close();
    await host?.stop();
    rmSync(dir, { recursive: true, force: true });
  });
  afterEach(() => {
    cleanup();
    setPermissionCache(null);
  });

  async function mount(role = "admin"): Promise<string> {
    const id = await insertUser(`ksef-ui-${Math.random().toString(36).slice(2, 9)}`, role);
    saveSession({ id, username: "ksef-ui", display_name: null, language: "pl", role: role as "admin", created_at: "" });
    render(
      <AuthProvider>
        <ToastProvider>
          <ConfirmProvider>
            <KsefSettingsSection />
          </ConfirmProvider>
        </ToastProvider>
      </AuthProvider>,
    );
    await screen.findByTestId("ksef-settings");
    return id;
  }
  const button = (name: string) => screen.getByRole("button", { name });
  const typeNip = (text: string) => fireEvent.change(screen.getByPlaceholderText("0000000000"), { target: { value: text } });

  it("opens the wizard for an account without configuration, checks the tax number, and stores nothing when cancelled", async () => {
    const id = await mount();
    fireEvent.click(screen.getByRole("switch"));
    await screen.findByTestId("ksef-wizard");
    for (const [typed, message, next] of [
      ["526284009", "NIP musi mieć 10 cyfr", false],
      ["526-284-00-93", "Nieprawidłowa suma kontrolna NIP", false],
      ["PL 526 284 00 92", "NIP jest poprawny", true],
    ] as const) {
      typeNip(typed);
      expect(screen.getByTestId("ksef-nip-message").textContent).toBe(message);
      expect((button("Dalej") as HTMLButtonElement).disabled).toBe(!next);
    }
    fireEvent.click(button("Dalej"));
    fireEvent.click(button("Dalej"));
    const area = screen.getByRole("textbox") as HTMLTextAreaElement;
    fireEvent.change(area, { target: { value: "t".repeat(600) } });
    expect(area.value).toHaveLength(512);
    expect(screen.getByTestId("ksef-token-count").textContent).toBe("512/512");
    fireEvent.click(button("Anuluj"));
    expect(screen.queryByTestId("ksef-wizard")).toBeNull();
    expect((screen.getByRole("switch") as HTMLInputElement).checked).toBe(false);
    expect(await getKsefConfig(id)).toBeNull();
  });

  it("shows the service's refusal of a token, then stores a good one sealed, with FA(3) and the shown environment", async () => {
    const id = await mount();
    fireEvent.click(screen.getByRole("switch"));
    typeNip(NIP);
    fireEvent.click(button("Dalej"));
    fireEvent.click(button("Dalej"));
    fireEvent.change(screen.getByRole("textbox"), { target: { value: "not-the-token" } });
    fireEvent.click(button("Dalej"));
    screen.getByText("Sprawdzimy token, otwierając sesję w środowisku KSeF „Testowe”.");
    fireEvent.click(button("Sprawdź token"));
    expect((await screen.findByTestId("ksef-validation-error")).textContent).toBe("Weryfikacja tokenu nie powiodła się: KSeF API error: 401 Unauthorized");
    fireEvent.click(button("Wstecz"));
    fireEvent.change(screen.getByRole("textbox"), { target: { value: TOKEN } });
    fireEvent.click(button("Dalej"));
    fireEvent.click(button("Sprawdź token"));
    await screen.findByText("Token jest poprawny — konfiguracja zakończona");
    await waitFor(() => expect(screen.queryByTestId("ksef-wizard")).toBeNull());
    expect(await screen.findByText("KSeF skonfigurowany pomyślnie")).toBeTruthy();
    const config = (await getKsefConfig(id))!;
    expect(config).toMatchObject({ enabled: 1, nip: NIP, environment: "test", schema_version: "FA(3)", authentication_method: "token", certificate_path: "" });
    expect(config.encrypted_token).not.toContain(TOKEN);
    expect(await decryptKsefToken(config.encrypted_token!, await ksefTokenPassphrase())).toBe(TOKEN);
    expect(screen.getByTestId("ksef-card-nip").textContent).toBe(NIP);

    // Declining the environment change changes nothing; confirming removes the token and asks for a new one.
    fireEvent.click(button("Przedprodukcyjne"));
    fireEvent.click(await screen.findByRole("button", { name: "Anuluj" }));
    await waitFor(() => expect(screen.queryByRole("dialog")).toBeNull());
    expect((await getKsefConfig(id))!.encrypted_token).toBe(config.encrypted_token);
    fireEvent.click(button("Przedprodukcyjne"));
    fireEvent.click(await screen.findByRole("button", { name: "Zmień środowisko" }));
    await screen.findByTestId("ksef-wizard");
    expect((screen.getByPlaceholderText("0000000000") as HTMLInputElement).value).toBe(NIP);
    expect(await getKsefConfig(id)).toMatchObject({ environment: "demo", encrypted_token: "", enabled: 1 });
  });

  it("stores a chosen certificate's path and no token", async () => {
    const id = await mount();
    const certificate = join(dir, "firma.p12");
    writeFileSync(certificate, "cert");
    writeFileSync(answers, JSON.stringify([{ kind: "open", path: certificate }]));
    fireEvent.click(screen.getByRole("switch"));
    typeNip(NIP);
    fireEvent.click(button("Dalej"));
    fireEvent.click(screen.getByRole("button", { name: /Certyfikat kwalifikowany/ }));
    fireEvent.click(button("Dalej"));
    await act(async () => fireEvent.click(button("Wybierz plik certyfikatu")));
    expect((await screen.findByTestId("ksef-cert-path")).textContent).toBe(certificate);
    fireEvent.click(button("Dalej"));
    await waitFor(async () => expect(await getKsefConfig(id)).toMatchObject({ authentication_method: "certificate", certificate_path: certificate, encrypted_token: "" }));
  });

  it("lets an account without the edit right on e-invoicing change nothing", async () => {
    const id = await mount("viewer");
    expect((screen.getByRole("switch") as HTMLInputElement).disabled).toBe(true);
    await expect(saveKsefConfig(id, { enabled: true })).rejects.toThrow();
    expect(await getKsefConfig(id)).toBeNull();
  });
});
