// @vitest-environment jsdom
// The category-rules section on a real database: seeding, the bulk run's
// progress, deletion, and the two refusals of a tree download.
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { cleanup, fireEvent, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { v4 as uuidv4 } from "uuid";
import { AuthProvider } from "../shell/auth/AuthProvider";
import { saveSession } from "../shell/auth/session";
import { execute, query } from "../shell/data/db";
import { initI18n, setLanguage } from "../shell/i18n";
import { ToastProvider } from "../shell/notices/ToastProvider";
import { hostAvailable, quorvaneBinary } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import CategoryRulesSection from "./CategoryRulesSection";
import { accountRecord, insertAccount } from "./testing/accountFixture";
import { marketplaceWorldForSuite } from "./testing/marketplacePeers";
import { insertModel } from "./testing/modelFixture";

describe.skipIf(!hostAvailable())(`category rules section (needs ${quorvaneBinary()})`, () => {
  const worldOf = marketplaceWorldForSuite();
  beforeAll(() => {
    initI18n("en");
  });
  afterEach(() => cleanup());

  const renderSection = () =>
    render(
      <MemoryRouter>
        <AuthProvider>
          <ToastProvider>
            <CategoryRulesSection />
          </ToastProvider>
        </AuthProvider>
      </MemoryRouter>,
    );

  async function mountFor(name: string) {
    const id = await insertUser(name);
    setLanguage("en");
    saveSession({ id, username: name, display_name: null, language: "en", role: "admin", created_at: "" });
    renderSection();
    return id;
  }
  const toasts = () => screen.queryAllByTestId("toast").map((el) => el.textContent);

  it("loads the defaults, deletes a rule at once, and reports 0 the second time", async () => {
    const user = await mountFor("rules-seed");
    await screen.findByText(/No rules\. Click "Load defaults"/);
    expect(screen.queryByText("Sync categories from platforms")).toBeNull();
    fireEvent.click(await screen.findByRole("button", { name: /Load defaults/ }));
    await screen.findByText("Loaded 25 default rules", {}, { timeout: 15_000 });
    const rows = await waitFor(() => {
      const found = document.querySelectorAll("tbody tr");
      expect(found.length).toBe(25);
      return found;
    });
    // Highest priority first: the filament rule (15) of Allegro.
    expect(within(rows[0] as HTMLElement).getByText("filament,pla,petg,abs,tpu,druk 3d")).toBeTruthy();
    fireEvent.click(within(rows[0] as HTMLElement).getByRole("button", { name: "Delete" }));
    await waitFor(() => expect(document.querySelectorAll("tbody tr").length).toBe(24));
    fireEvent.click(await screen.findByRole("button", { name: /Load defaults/ }));
    await screen.findByText("Loaded 1 default rules");
    fireEvent.click(await screen.findByRole("button", { name: /Load defaults/ }));
    await screen.findByText("Loaded 0 default rules");
    expect((await query("SELECT COUNT(*) AS n FROM category_rules WHERE user_id = ?", [user]))[0].n).toBe(25);
  });

  it("shows a learned rule without a path as a dash, and runs the bulk run to its count", async () => {
    const user = await mountFor("rules-bulk");
    await execute(
      "INSERT INTO category_rules (id, user_id, platform, keywords, category_external_id, priority) VALUES (?, ?, 'etsy', 'dragon,vase', '891', 5)",
      [uuidv4(), user],
    );
    for (let i = 0; i < 25; i += 1) await insertModel(user, i < 20 ? `Dragon ${i}` : `Plain ${i}`);
    cleanup();
    renderSection();
    const row = await screen.findByText("dragon,vase");
    expect(row.closest("tr")!.textContent).toContain("—");
    expect(row.closest("tr")!.textContent).toContain("🟧 etsy");
    fireEvent.click(screen.getByRole("button", { name: /Categorize all models/ }));
    await screen.findByText("Categorized 20 models (skipped 5)", {}, { timeout: 15_000 });
    expect(screen.getByRole("button", { name: /Categorize all models/ })).toBeTruthy();
    // The uses column is not reloaded after the run.
    expect(row.closest("tr")!.lastElementChild!.previousElementSibling!.textContent).toBe("0");
    expect((await query("SELECT match_count FROM category_rules WHERE user_id = ?", [user]))[0].match_count).toBe(20);
  });

  it("refuses a download for an account removed meanwhile, and names the platform of a failing one", async () => {
    const user = await mountFor("rules-sync");
    const gone = uuidv4();
    const broken = uuidv4();
    for (const [id, platform, label] of [[gone, "ebay", "Old shop"], [broken, "allegro", null]] as const) {
      await execute("INSERT INTO marketplace_accounts (id, user_id, platform, account_label, client_id) VALUES (?, ?, ?, ?, 'cid')", [id, user, platform, label]);
    }
    cleanup();
    renderSection();
    const ebay = await screen.findByRole("button", { name: "🔄 ebay (Old shop)" });
    await execute("DELETE FROM marketplace_accounts WHERE id = ?", [gone]);
    fireEvent.click(ebay);
    await screen.findByText("No connected account for this platform", {}, { timeout: 15_000 });
    fireEvent.click(screen.getByRole("button", { name: "🔄 allegro" }));
    // The fetcher module loads on this first use, which takes a while on a busy machine.
    await waitFor(() => expect(toasts()).toContain("allegro: Allegro: not authenticated (no access_token)"), { timeout: 15_000 });
    await waitFor(() => expect((screen.getByRole("button", { name: "🔄 allegro" }) as HTMLButtonElement).disabled).toBe(false));
  });

  it("shows a running download on every button of that platform, then its count", async () => {
    const world = worldOf();
    const user = await mountFor("rules-progress");
    cleanup();
    for (const label of ["Shop A", "Shop B"]) {
      await insertAccount(accountRecord({ user_id: user, platform: "etsy", account_label: label, client_id: "key" }));
    }
    let release!: () => void;
    const answered = new Promise<void>((resolve) => (release = resolve));
    world.etsy.answer("GET /v3/application/seller-taxonomy/nodes", async () => {
      await answered;
      return { body: { results: [{ id: 1, name: "Home", children: [{ id: 2, name: "Vases" }] }] } };
    });
    renderSection();
    const first = await screen.findByRole("button", { name: "🔄 etsy (Shop A)" });
    fireEvent.click(first);
    await waitFor(() => expect(screen.getAllByRole("button", { name: "⏳ Fetching..." }).length).toBe(2), { timeout: 15_000 });
    for (const button of screen.getAllByRole("button", { name: "⏳ Fetching..." })) expect((button as HTMLButtonElement).disabled).toBe(true);
    release();
    await screen.findByText("etsy: synced 2 categories", {}, { timeout: 15_000 });
    expect((await screen.findByRole("button", { name: "🔄 etsy (Shop B)" }) as HTMLButtonElement).disabled).toBe(false);
  });
});
