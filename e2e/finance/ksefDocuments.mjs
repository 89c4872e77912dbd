// Browser flow of e-invoicing from the documents page, against the loopback
// stand-in of the service that validates every invoice with xmllint: the
// integration set up in the settings, an invoice sent and accepted with its
// receipt shown as text, and received invoices downloaded for a date range.
import { resolve } from "node:path";
import { builtAssetsArgs, expect, launchChromium, requireFromInterface, root, screenshots, signIn, startHeadless, suite, until, withDb } from "../support/harness.mjs";
import { showSettingsSections } from "../support/harness.mjs";

const s = suite("ksef-documents");
const STEPS = 3;
const camera = screenshots("ksef-documents");
const TOKEN = "e2e-documents-token-19aa";
const NIP = "5262840092";
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });

function seed(db, user) {
  // The documents page offers e-invoicing to an account whose profile gives "ksef" a level.
  db.prepare("INSERT INTO permission_profiles (id, name) VALUES ('e2e-ksef-profile', 'Księgowość')").run();
  db.prepare("INSERT INTO module_permissions (id, profile_id, module_key, access_level) VALUES ('e2e-ksef-level', 'e2e-ksef-profile', 'ksef', 'edit')").run();
  db.prepare("UPDATE users SET permission_profile_id = 'e2e-ksef-profile' WHERE id = ?").run(user.id);
  db.prepare(`INSERT INTO company_info (user_id, company_name, nip, street, postal_code, city, updated_at) VALUES (?, 'Druk 3D Sp. z o.o.', ?, 'ul. Długa 5', '00-001', 'Warszawa', ?)
    ON CONFLICT (user_id) DO UPDATE SET company_name = excluded.company_name, nip = excluded.nip, street = excluded.street`).run(user.id, NIP, new Date().toISOString());
  db.prepare(`INSERT INTO documents (id, user_id, doc_type, doc_number, status, issue_date, sale_date, counterparty_name, counterparty_nip, counterparty_address,
      total_net, total_vat, total_gross, created_at) VALUES ('e2e-ksef-fv', ?, 'FV', 'FV/77/2026', 'issued', '2026-03-05', '2026-03-05', 'Klient <S.A.>', '1111111111', 'ul. Krótka 1', 200, 46, 246, ?)`)
    .run(user.id, new Date().toISOString());
  db.prepare(`INSERT INTO document_items (id, document_id, position, description, quantity, unit_net_price, vat_rate, net_amount, vat_amount, gross_amount)
    VALUES ('e2e-ksef-line', 'e2e-ksef-fv', 1, 'Figurka & podstawka', 2, 100, 23, 200, 46, 246)`).run();
}

async function main() {
  const { createServer } = requireFromInterface("vite");
  const server = await createServer({ root: resolve(root, "interface"), logLevel: "error", server: { middlewareMode: true, hmr: false, ws: false } });
  const { startKsefPeer } = await server.ssrLoadModule("/finance/testing/ksefPeer.ts");
  const { buildKsefInvoiceXml } = await server.ssrLoadModule("/finance/ksefXml.ts");
  const peer = await startKsefPeer({ token: TOKEN, nip: NIP });
  const host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { keyring: true });
  const browser = await launchChromium();
  try {
    const { page, user } = await signIn(host, browser, { path: "/settings", seed });
    await showSettingsSections(page);
    withDb(host.dbPath, (db) => {
      db.prepare("INSERT INTO integrations_config (id, service_name, config_key, config_value) VALUES ('ksef-e2e-test', 'ksef', 'base_url_test', ?)").run(peer.baseUrl);
    });
    const origin = new URL(host.url).origin;

    await s.step("the integration is set up in the settings with the service's token", async () => {
      const section = page.getByTestId("ksef-settings");
      await section.getByRole("switch").click();
      const wizard = section.getByTestId("ksef-wizard");
      await wizard.getByPlaceholder("0000000000").fill(NIP);
      await wizard.getByRole("button", { name: "Dalej" }).click();
      await wizard.getByRole("button", { name: "Dalej" }).click();
      await wizard.getByRole("textbox").fill(TOKEN);
      await wizard.getByRole("button", { name: "Dalej" }).click();
      await wizard.getByRole("button", { name: "Sprawdź token" }).click();
      await page.getByTestId("toast").filter({ hasText: "KSeF skonfigurowany pomyślnie" }).waitFor();
      expect(rows(host, "SELECT enabled FROM ksef_config WHERE user_id = ?", user.id)[0]?.enabled === 1, "not enabled");
    });

    await s.step("an invoice sent from the documents page is accepted, and its receipt opens as text", async () => {
      await page.goto(`${origin}/#/documents`);
      await page.reload();
      const row = page.locator("tbody tr").filter({ hasText: "FV/77/2026" });
      await row.getByRole("button", { name: "Wyślij do KSeF" }).click();
      await page.getByTestId("toast").filter({ hasText: "Faktura przyjęta przez KSeF" }).waitFor();
      const [doc] = rows(host, "SELECT ksef_status, ksef_number FROM documents WHERE id = 'e2e-ksef-fv'");
      expect(doc.ksef_status === "accepted" && /^5262840092-\d{8}-/.test(doc.ksef_number), JSON.stringify(doc));
      expect(peer.accepted.length === 1 && peer.accepted[0].xml.includes("<Nazwa>Klient &lt;S.A.&gt;</Nazwa>"), "the service holds no valid invoice");
      await row.getByText("Przyjęta").waitFor();
      await until(() => rows(host, "SELECT COUNT(*) AS n FROM ksef_upo WHERE document_id = 'e2e-ksef-fv'")[0].n === 1, "the stored receipt");
      // The receipt is fetched after the send returned: the list shows it once read again.
      await page.reload();
      await row.getByRole("button", { name: "Pokaż UPO" }).click();
      const receipt = page.getByRole("dialog").locator("pre");
      await receipt.waitFor();
      const text = await receipt.innerText();
      // Shown as the XML's own text, never as markup of the page.
      expect(text.includes("<Potwierdzenie") && text.includes(doc.ksef_number), text.slice(0, 200));
      await camera.shoot(page, "upo");
      await page.keyboard.press("Escape");
    });

    await s.step("received invoices of a date range are downloaded once, with their seller as counterparty", async () => {
      const supplier = { nip: "1111111111", company_name: "Filamenty Hurt", street: "ul. Hutnicza 3", postal_code: "40-001", city: "Katowice" };
      const built = buildKsefInvoiceXml(
        { doc_number: "FS/5/2026", issue_date: "2026-03-02", counterparty_nip: NIP, counterparty_name: "Druk 3D", total_net: 10, total_vat: 2.3, total_gross: 12.3 },
        [{ description: "Szpula PLA", unit: "szt.", quantity: 1, unit_net_price: 10, net_amount: 10, vat_amount: 2.3, vat_rate: 23 }],
        supplier,
        "FA(3)",
      );
      const number = peer.receive(NIP, "2026-03-02", built.xml);
      await page.locator("input[name=receivedFrom]").fill("2026-03-01");
      await page.locator("input[name=receivedTo]").fill("2026-03-20");
      await page.getByRole("button", { name: "Pobierz z KSeF" }).click();
      const received = page.locator("section").filter({ hasText: "Faktury otrzymane" });
      await received.getByText(number).waitFor();
      expect(number.startsWith("1111111111-"), `numbered after the buyer: ${number}`);
      const stored = rows(host, "SELECT status, counterparty_name, counterparty_nip, total_gross FROM documents WHERE ksef_number = ?", number);
      expect(stored.length === 1 && stored[0].status === "received" && stored[0].counterparty_name === "Filamenty Hurt" && stored[0].total_gross === 12.3, JSON.stringify(stored));
      await page.getByRole("button", { name: "Pobierz z KSeF" }).click();
      await until(() => peer.recording.requestsTo("GET /api/online/Query/Invoice/Sync").length === 2, "the second download");
      expect(rows(host, "SELECT COUNT(*) AS n FROM documents WHERE ksef_number = ?", number)[0].n === 1, "a duplicate was booked");
      await camera.shoot(page, "received");
    });
  } finally {
    await browser.close();
    await host.stop();
    await peer.close();
    await server.close();
    s.finish(STEPS);
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
