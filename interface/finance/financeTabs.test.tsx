// @vitest-environment jsdom
// The tax-file and invoicing-sync tabs on a real host: scripted save dialog,
// a keyring for sealed credentials, and a loopback HTTPS peer standing in for
// the invoicing service under its real name.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { v4 as uuidv4 } from "uuid";
import { afterAll, afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import { AuthProvider } from "../shell/auth/AuthProvider";
import { saveSession } from "../shell/auth/session";
import { execute, query } from "../shell/data/db";
import { initI18n } from "../shell/i18n";
import { ConfirmProvider } from "../shell/notices/ConfirmProvider";
import { ToastProvider } from "../shell/notices/ToastProvider";
import { setPermissionCache } from "../shell/permissions/permissions";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { startRecordingPeer, type RecordingPeer } from "../shell/testing/recordingPeer.mjs";
import { makeTestCa } from "../shell/testing/testCa.mjs";
import { insertUser } from "../shell/testing/testDb";
import { testRoutingEnv } from "../shell/testing/testRouting.mjs";
import { AccountingSyncTab } from "./AccountingSyncTab";
import { saveCompanyInfo } from "./companyInfo";
import { defaultJpkPeriod, jpkMonthBounds } from "./jpkData";
import { JpkExportTab } from "./JpkExportTab";

describe.skipIf(!hostAvailable())(`the finance page's tax-file and sync tabs (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let peer: RecordingPeer;
  let dir: string;
  let answers: string;

  beforeAll(async () => {
    initI18n("pl");
    dir = mkdtempSync(join(tmpdir(), "quorvane-fin-tabs-"));
    answers = join(dir, "answers.json");
    writeFileSync(answers, "[]");
    const ca = makeTestCa(dir, ["api2.wfirma.pl"]);
    peer = await startRecordingPeer({ tls: ca, answers: { "POST /invoices/add": { body: { invoices: [{ invoice: { id: 5 } }] } } } });
    host = await startHeadlessHost({
      keyring: true,
      env: { QUORVANE_DIALOG_ANSWERS: answers, ...testRoutingEnv({ caFile: ca.caFile, routes: [["api2.wfirma.pl", 443, peer.port]] }) },
    });
  });
  afterAll(async () => {
    await host?.stop();
    await peer?.close();
    rmSync(dir, { recursive: true, force: true });
  });
  afterEach(() => {
    cleanup();
    setPermissionCache(null);
  });

  async function account(name: string): Promise<string> {
    const id = await insertUser(`${name}-${Math.random().toString(36).slice(2, 8)}`);
    saveSession({ id, username: name, display_name: null, language: "pl", role: "admin", created_at: "" });
    return id;
  }
  const mount = (tab: React.ReactNode) =>
    render(
      <AuthProvider>
        <ToastProvider>
          <ConfirmProvider>{tab}</ConfirmProvider>
        </ToastProvider>
      </AuthProvider>,
    );

  it("checks the month, shows the findings, exports the file and lists it in the history", async () => {
    const id = await account("jpk-tab");
    await saveCompanyInfo(id, { company_name: "Druk 3D", nip: "5262840092" });
    const { year, month } = defaultJpkPeriod(new Date());
    const [from] = jpkMonthBounds(year, month);
    const docId = uuidv4();
    await execute(
      "INSERT INTO documents (id, user_id, doc_type, doc_number, status, issue_date, counterparty_name, counterparty_nip, total_net, total_vat, total_gross, gtu_codes) VALUES (?, ?, 'FV', 'FV/1', 'issued', ?, 'Klient', '1111111111', 100, 23, 123, 'GTU_06')",
      [docId, id, from],
    );
    await execute("INSERT INTO document_items (id, document_id, description, quantity, unit_net_price, vat_rate, net_amount, vat_amount, gross_amount) VALUES (?, ?, 'x', 1, 100, 23, 100, 23, 123)", [uuidv4(), docId]);
    const onMutate = vi.fn();
    mount(<JpkExportTab lastMutation={0} onMutate={onMutate} />);
    const summary = await screen.findByTestId("jpk-summary");
    await waitFor(() => expect(within(summary).getByText("P_38 (VAT należny)").nextElementSibling?.textContent).toMatch(/23,00/));

    fireEvent.click(screen.getByRole("button", { name: /Waliduj/ }));
    const card = await screen.findByTestId("jpk-check-result");
    expect(card.textContent).toContain("Błędy (1)");
    expect(card.textContent).toContain("[company.email] Adres email jest wymagany");
    expect(await screen.findByText("Walidacja nieudana: błędów 1")).toBeTruthy();

    const path = join(dir, "jpk.xml");
    writeFileSync(answers, JSON.stringify([{ kind: "save", path }]));
    fireEvent.click(screen.getByRole("button", { name: /Eksportuj XML/ }));
    const history = await screen.findByTestId("jpk-history");
    await waitFor(() => expect(within(history).getByText("Wygenerowany")).toBeTruthy());
    expect(readFileSync(path, "utf8")).toContain("<K_19>100.00</K_19><K_20>23.00</K_20>");
    expect(onMutate).toHaveBeenCalledTimes(1);
    expect(await query("SELECT status, validation_errors FROM jpk_exports WHERE user_id = ?", [id])).toEqual([{ status: "generated", validation_errors: '["Adres email jest wymagany"]' }]);

    // A month without documents offers neither action.
    fireEvent.change(screen.getByRole("combobox", { name: "Rok" }), { target: { value: String(year - 3) } });
    await waitFor(() => expect((screen.getByRole("button", { name: /Eksportuj XML/ }) as HTMLButtonElement).disabled).toBe(true));
    expect((screen.getByRole("button", { name: /Waliduj/ }) as HTMLButtonElement).disabled).toBe(true);
  });

  it("adds a connection, previews and syncs it, and never shows the credentials again", async () => {
    const id = await account("sync-tab");
    await execute(
      "INSERT INTO documents (id, user_id, doc_type, doc_number, status, total_net, total_vat, total_gross) VALUES (?, ?, 'FV', 'FV/9', 'issued', 10, 2.3, 12.3)",
      [uuidv4(), id],
    );
    const onMutate = vi.fn();
    mount(<AccountingSyncTab lastMutation={0} onMutate={onMutate} />);
    await screen.findByText("Brak połączeń. Dodaj platformę księgową.");
    fireEvent.click(screen.getByRole("button", { name: /Dodaj połączenie/ }));
    fireEvent.change(screen.getByLabelText("Dane dostępowe (JSON)"), { target: { value: '{"api_key": "secret-wf-key"}' } });
    fireEvent.click(within(screen.getByRole("region", { name: "Dodaj połączenie" })).getByRole("button", { name: "Dodaj połączenie" }));
    await screen.findByTestId("accounting-connection");
    expect(document.body.textContent).not.toContain("secret-wf-key");
    expect(onMutate).toHaveBeenCalledTimes(1);

    fireEvent.click(screen.getByRole("button", { name: /Podgląd/ }));
    const preview = await screen.findByTestId("accounting-preview");
    expect(preview.textContent).toContain("Do eksportu (1)");
    expect(preview.textContent).toContain("FV/9");

    fireEvent.click(screen.getByRole("button", { name: /Synchronizuj/ }));
    expect(await screen.findByText("Synchronizacja zakończona: wyeksportowano 1, błędów 0")).toBeTruthy();
    expect(peer.requestsTo("POST /invoices/add").at(-1)!.headers.authorization).toBe("Bearer secret-wf-key");
    await waitFor(() => expect(within(screen.getByTestId("accounting-stats")).getByText("Wyeksportowane").nextElementSibling?.textContent).toBe("1"));
  });
});
