// @vitest-environment jsdom
// The exchange-rate section on a real database, refreshing from a loopback rate service.
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { AuthProvider } from "../../shell/auth/AuthProvider";
import { saveSession } from "../../shell/auth/session";
import { execute, query } from "../../shell/data/db";
import { initI18n, setLanguage } from "../../shell/i18n";
import { ToastProvider } from "../../shell/notices/ToastProvider";
import { ConfirmProvider } from "../../shell/notices/ConfirmProvider";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { createDocument } from "../documents";
import { followStoredRates } from "../documentRates";
import { setFxClock } from "../fxClock";
import { manualClock, startNbpPeer, tablePath, tableReply, useNbpBaseUrl, type NbpPeer } from "../testing/nbpPeer";
import FxRatesSection from "./FxRatesSection";

describe.skipIf(!hostAvailable())(`exchange-rate section (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let peer: NbpPeer;
  beforeAll(async () => {
    initI18n("en");
    host = await startHeadlessHost();
    peer = await startNbpPeer();
    await useNbpBaseUrl(peer.baseUrl);
    setFxClock(manualClock(new Date(2026, 4, 25, 12, 0)));
  });
  afterAll(async () => {
    setFxClock(null);
    await peer?.close();
    await host?.stop();
  });
  afterEach(() => cleanup());

  async function mount(name: string, role = "admin") {
    const id = await insertUser(name, role);
    await execute("INSERT INTO settings (user_id) VALUES (?)", [id]);
    setLanguage("en");
    saveSession({ id, username: name, display_name: null, language: "en", role, created_at: "" });
    render(<MemoryRouter><AuthProvider><ToastProvider><ConfirmProvider><FxRatesSection /></ConfirmProvider></ToastProvider></AuthProvider></MemoryRouter>);
    await screen.findByText("Exchange rates");
    return id;
  }
  const settingsRow = async () => (await query<{ active_currencies: string; refresh_interval_hours: number; module_rate_overrides: string }>(
    "SELECT active_currencies, refresh_interval_hours, module_rate_overrides FROM currency_settings WHERE id = 1"))[0];
  const save = async () => {
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    await screen.findByText("Settings saved");
  };

  it("clamps the interval, stores no ticked currency as an empty list, and drops unknown overrides", async () => {
    await execute(`UPDATE currency_settings SET active_currencies = '["EUR","USD"]',
      module_rate_overrides = '{"sales":"daily","bogus":"monthly","orders":"weekly","reports":"monthly"}' WHERE id = 1`);
    const id = await mount("fx-admin");
    const interval = (await screen.findByRole("spinbutton")) as HTMLInputElement;
    for (const [typed, shown] of [["30", "24"], ["0", "1"], ["7", "7"]]) {
      fireEvent.change(interval, { target: { value: typed } });
      expect(interval.value).toBe(shown);
    }
    expect((screen.getByRole("combobox", { name: "Sales" }) as HTMLSelectElement).value).toBe("daily");
    expect((screen.getByRole("combobox", { name: "Orders" }) as HTMLSelectElement).value).toBe("default");
    for (const code of ["EUR", "USD"]) fireEvent.click(screen.getByRole("checkbox", { name: code }));
    expect(screen.getAllByRole("checkbox").every((box) => !(box as HTMLInputElement).checked)).toBe(true);
    await save();
    expect(await settingsRow()).toEqual({ active_currencies: "[]", refresh_interval_hours: 7, module_rate_overrides: '{"sales":"daily","reports":"monthly"}' });
    expect((await query("SELECT fx_active_currencies AS v FROM settings WHERE user_id = ?", [id]))[0].v).toBe("PLN");
  });

  it("refuses to untick the base currency", async () => {
    await execute(`UPDATE currency_settings SET active_currencies = '["EUR"]', base_currency = 'EUR' WHERE id = 1`);
    await mount("fx-base");
    const eur = screen.getByRole("checkbox", { name: "EUR ★" }) as HTMLInputElement;
    expect([eur.checked, eur.disabled]).toEqual([true, true]);
    await execute("UPDATE currency_settings SET base_currency = 'PLN' WHERE id = 1");
  });

  it("a refresh clears the stale banner at once and shows the new rates; a viewer of rates changes nothing", async () => {
    await execute(`UPDATE currency_settings SET active_currencies = '["EUR","USD"]', fx_stale = 1, last_successful_refresh_at = NULL WHERE id = 1`);
    peer.routes.set(tablePath("A"), tableReply("A", "2026-05-25", { EUR: 4.2512, USD: 3.9 }));
    await mount("fx-operator", "operator");
    await screen.findByText("Exchange rates may be outdated");
    expect(screen.queryByRole("button", { name: "Save" })).toBeNull();
    expect(screen.getAllByRole("checkbox").every((box) => (box as HTMLInputElement).disabled)).toBe(true);
    fireEvent.click(screen.getAllByRole("button", { name: "Refresh now" })[0]);
    await screen.findByText("Rates updated successfully");
    await waitFor(() => expect(screen.queryByText("Exchange rates may be outdated")).toBeNull());
    expect(screen.getByTestId("fx-rates").textContent).toContain("4.2512");
    expect((await query<{ fx_stale: number }>("SELECT fx_stale FROM currency_settings WHERE id = 1"))[0].fx_stale).toBe(0);
  });

  it("a refresh gives a document waiting for its rate the rate of its date", async () => {
    await execute(`UPDATE currency_settings SET active_currencies = '["EUR","CHF"]' WHERE id = 1`);
    peer.routes.clear(); // the tables out of reach: the franc invoice of Monday the 25th is issued without a rate
    const id = await mount("fx-waiting");
    const invoice = await createDocument(id, "FV", { issue_date: "2026-05-25", due_date: "2026-06-08", counterparty_name: "Kunde AG", currency: "CHF" },
      [{ description: "Druck", quantity: 1, unit_net_price: 100, vat_rate: 23 }]);
    expect(invoice.fx_rate).toBeNull();
    const follower = followStoredRates(id); // as the signed-in work follows them
    try {
      // The current table is Monday's; the invoice takes Friday the 22nd's, fetched for it.
      peer.routes.set(tablePath("A"), tableReply("A", "2026-05-25", { EUR: 4.2512, CHF: 4.61 }));
      peer.routes.set(tablePath("A", "2026-05-22"), tableReply("A", "2026-05-22", { EUR: 4.25, CHF: 4.5987 }));
      fireEvent.click(screen.getAllByRole("button", { name: "Refresh now" })[0]);
      await screen.findByText("Rates updated successfully");
      await follower.settled();
    } finally {
      follower.stop();
    }
    expect((await query("SELECT fx_rate, fx_rate_date FROM documents WHERE id = ?", [invoice.id]))[0]).toEqual({ fx_rate: 4.5987, fx_rate_date: "2026-05-22" });
  });
});
