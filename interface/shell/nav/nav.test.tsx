// @vitest-environment jsdom
import { afterAll, afterEach, beforeAll, describe, expect, it } from "vitest";
import { cleanup, render, screen, waitFor, within } from "@testing-library/react";
import { MemoryRouter } from "react-router";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../testing/headlessHost";
import { insertUser } from "../testing/testDb";
import { execute } from "../data/db";
import { initI18n } from "../i18n/i18n";
import { AuthProvider } from "../auth/AuthProvider";
import { saveSession } from "../auth/session";
import { setPermissionCache } from "../permissions/permissions";
import { Sidebar } from "./Sidebar";
import { HomeLauncher, gridShape } from "./HomeLauncher";
import { moduleCatalog } from "./moduleCatalog";
import { FAVORITES_PREFIX, RECENT_KEY, describePath, readRecentItems, recordRecentItem } from "./recentItems";
import { TopBar, breadcrumbFor } from "./TopBar";
import type { NavChoice } from "./activeEntry";
import { gridMove } from "./useGridNavigation";
import { searchRecords } from "./globalSearch";

describe("recent items", () => {
  afterEach(() => localStorage.clear());

  it.each([
    ["/", "dashboard", "Dashboard"],
    ["/print-jobs", "print_jobs", "Print Jobs"],
    ["/slicer/abc-1", "slicer", "Slicer/abc 1"], // the module stops at the first "/"; the label keeps it
  ])("%s is recorded as %s, %s", (path, module, label) => {
    expect(describePath(path)).toEqual({ module, label });
  });

  it("keeps 20 newest first; a revisit moves the path to the front without a duplicate", () => {
    for (let i = 1; i <= 21; i++) recordRecentItem({ module: "m", label: `P${i}`, path: `/p${i}` }, new Date(2026, 0, 1, 0, i));
    let paths = readRecentItems().map((r) => r.path);
    expect(paths).toHaveLength(20);
    expect(paths[0]).toBe("/p21");
    expect(paths).not.toContain("/p1"); // the 21st distinct path pushed out the oldest
    recordRecentItem({ module: "m", label: "P5", path: "/p5" });
    paths = readRecentItems().map((r) => r.path);
    expect(paths.slice(0, 2)).toEqual(["/p5", "/p21"]);
    expect(paths.filter((p) => p === "/p5")).toHaveLength(1);
  });

  it("reads an unreadable list as empty", () => {
    localStorage.setItem(RECENT_KEY, "{not json");
    expect(readRecentItems()).toEqual([]);
  });
});

describe("breadcrumb and grid moves", () => {
  it.each([
    ["/analytics", "", "sales/dynamic_pricing"], // the first catalog entry with that route
    ["/schedule", "", "production/schedule"],
    ["/printers", "", "fleet/printers"],
    ["/print-jobs", "", "production/print_jobs"], // timelapse leads there too
    ["/schedule", "?tab=queue", "none"], // a path with a query shows the title
    ["/printer-monitor", "?tab=detections", "none"],
    ["/", "", "none"],
    ["/wizard", "", "none"],
  ])("%s%s gives %s", (pathname, search, expected) => {
    const crumb = breadcrumbFor(pathname, search);
    expect(crumb ? `${crumb.system.id}/${crumb.module.id}` : "none").toBe(expected);
  });

  it.each([
    // [key, from, rows, cols, items, to]
    ["ArrowRight", 2, 2, 3, 6, null], // last tile of a row
    ["ArrowRight", 0, 2, 2, 3, 1],
    ["ArrowDown", 1, 2, 2, 3, null], // 2 x 2 holding three: no fourth tile under the second
    ["ArrowDown", 0, 2, 2, 3, 2],
    ["ArrowLeft", 3, 2, 3, 6, null], // first column
    ["ArrowUp", 4, 2, 3, 6, 1],
    ["ArrowUp", 1, 2, 3, 6, null],
  ] as const)("%s from %i in %i x %i (%i items) goes to %s", (key, from, rows, cols, items, to) => {
    expect(gridMove(key, from, rows, cols, items)).toBe(to);
  });
});

describe.skipIf(!hostAvailable())(`navigation over the database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  const ids: Record<string, string> = {};
  const allModuleIds = moduleCatalog.flatMap((s) => s.modules.map((m) => m.id));

  beforeAll(async () => {
    initI18n("pl");
    host = await startHeadlessHost();
    // A profile that admits the stock module only; one that admits e-invoicing.
    await execute("INSERT INTO permission_profiles (id, name) VALUES ('p-stock-only', 'Stock only'), ('p-ksef', 'KSeF')");
    for (const [i, id] of allModuleIds.entries()) {
      await execute("INSERT INTO module_permissions (id, profile_id, module_key, access_level) VALUES (?, 'p-stock-only', ?, ?)", [
        `mp-${i}`,
        id,
        id === "stock" ? "view" : "none",
      ]);
    }
    await execute("INSERT INTO module_permissions (id, profile_id, module_key, access_level) VALUES ('mp-k', 'p-ksef', 'ksef', 'view')");
    ids.viewer = await insertUser("nav-viewer", "viewer");
    ids.stockViewer = await insertUser("nav-stock", "viewer", "p-stock-only");
    ids.admin = await insertUser("nav-admin", "admin");
    ids.ksefAdmin = await insertUser("nav-ksef-admin", "admin", "p-ksef");
    for (const who of ["admin", "ksefAdmin"]) {
      await execute("INSERT INTO ksef_config (id, user_id, enabled) VALUES (?, ?, 1)", [`kc-${who}`, ids[who]]);
    }
  });
  afterAll(async () => host?.stop());
  afterEach(() => {
    cleanup();
    setPermissionCache(null);
    localStorage.clear();
  });

  function renderAs(who: string, role: string, ui: React.ReactNode, path: string | { pathname: string; state: NavChoice } = "/stock") {
    saveSession({ id: ids[who], username: who, display_name: who, language: "pl", role, created_at: "" });
    render(
      <MemoryRouter initialEntries={[path]}>
        <AuthProvider>{ui}</AuthProvider>
      </MemoryRouter>,
    );
  }

  /** The systems drawn in the sidebar, each with its module entries. */
  function drawnSystems(): Record<string, string[]> {
    const out: Record<string, string[]> = {};
    for (const section of screen.getByTestId("sidebar").querySelectorAll<HTMLElement>("[data-system]")) {
      out[section.dataset.system!] = [...section.querySelectorAll<HTMLElement>("[data-module]")].map((a) => a.dataset.module!);
    }
    return out;
  }

  describe("sidebar", () => {
    it.each([
      // [account, role, wait for module, expected systems -> modules]
      [
        "viewer", // role defaults: finance, ksef, settings, users, workflows, customer_portal are "none"
        "viewer",
        "stock",
        {
          production: ["print_jobs", "production_orders", "schedule", "postproduction", "nesting", "batch_printing", "continuous_printing"],
          warehouse: ["stock", "filaments", "models"],
          sales: ["sales", "orders", "documents", "contacts", "marketplaces", "catalog", "shipping", "auto_quoting", "customer_scoring", "dynamic_pricing", "recurring_orders"],
          accounting: ["analytics", "calculator"],
          fleet: ["printers", "printer_monitor", "maintenance", "slicers", "timelapse", "failure_detection"],
          admin: ["agent_panel", "allegro", "profit_analytics"],
        },
      ],
      ["stockViewer", "viewer", "stock", { warehouse: ["stock"] }],
    ] as const)("shows %s only the systems and modules it may view", async (who, role, waitFor_, expected) => {
      renderAs(who, role, <Sidebar />);
      await waitFor(() => expect(screen.getByTestId("sidebar").querySelector(`[data-system] [data-module="${waitFor_}"]`)).toBeTruthy());
      expect(drawnSystems()).toEqual(expected);
      // The dashboard entry comes first whatever the levels say.
      expect(screen.getByTestId("sidebar").querySelector("[data-module]")?.getAttribute("data-module")).toBe("dashboard");
    });

    it.each([
      // e-invoicing on for both; only the profile's "ksef" level lets the entry show.
      ["admin", false],
      ["ksefAdmin", true],
    ] as const)("%s: the e-invoicing entry shows: %s", async (who, shown) => {
      renderAs(who, "admin", <Sidebar />);
      const sidebar = await screen.findByTestId("sidebar");
      await waitFor(() => expect(sidebar.dataset.ksef).toBe(shown ? "on" : "off"));
      await waitFor(() => expect(sidebar.querySelector('[data-module="finance"]')).toBeTruthy());
      expect(!!sidebar.querySelector('[data-module="ksef"]')).toBe(shown);
    });

    it("counts in the queue badge only the account's own queued invoices", async () => {
      const other = await insertUser("nav-ksef-other", "admin");
      const docs: [string, string][] = [["d1", ids.ksefAdmin], ["d2", ids.ksefAdmin], ["d3", other]];
      for (const [id, owner] of docs) {
        await execute("INSERT INTO documents (id, user_id, doc_type, doc_number) VALUES (?, ?, 'FV', ?)", [id, owner, `FV/${id}`]);
        await execute("INSERT INTO ksef_queue (id, document_id, xml_content) VALUES (?, ?, '<x/>')", [`q-${id}`, id]);
      }
      renderAs("ksefAdmin", "admin", <Sidebar />);
      // Both entries of the route "/documents" (documents and e-invoicing) carry it.
      await waitFor(() => {
        const badges = screen.getAllByTestId("ksef-queue");
        expect(badges.map((b) => [b.closest("[data-module]")?.getAttribute("data-module"), b.textContent])).toEqual([
          ["documents", "2"], // d1 and d2; d3 is another account's
          ["ksef", "2"],
        ]);
      });
      await execute("DELETE FROM ksef_queue");
      await execute("DELETE FROM documents WHERE id IN ('d1', 'd2', 'd3')");
    });

    // Modules that share a page once all lit up together.
    it.each([
      ["/schedule?tab=queue", "schedule"], // schedule, nesting and batch printing all open "/schedule"
      ["/schedule?tab=batch", "schedule"],
      ["/printer-monitor?tab=detections", "printer_monitor"], // and failure detection
      ["/print-jobs", "print_jobs"], // and timelapse
      ["/orders", "orders"], // and recurring orders
      ["/orders?tab=recurring", "orders"],
    ])("at %s lights the one entry %s", async (path, expected) => {
      renderAs("admin", "admin", <Sidebar />, path);
      const sidebar = await screen.findByTestId("sidebar");
      await waitFor(() => expect(sidebar.querySelector('[data-module="finance"]')).toBeTruthy());
      const lit = [...sidebar.querySelectorAll<HTMLElement>("a.active")].map((a) => a.dataset.module);
      expect(lit).toEqual([expected]);
      expect([...sidebar.querySelectorAll<HTMLElement>('[aria-current="page"]')].map((a) => a.dataset.module)).toEqual([expected]);
    });

    it("gives every entry its whole name as the tooltip, however the entry cuts it", async () => {
      renderAs("admin", "admin", <Sidebar />);
      const sidebar = await screen.findByTestId("sidebar");
      await waitFor(() => expect(sidebar.querySelector('[data-module="recurring_orders"]')).toBeTruthy());
      const entries = [...sidebar.querySelectorAll<HTMLElement>("a[data-module]")];
      expect(entries.filter((a) => a.title === "" || a.title !== a.querySelector(".sidebar-entry-name")?.textContent)).toEqual([]);
    });

    it("draws stored favourites that are in the catalog, in their order, and skips the rest", async () => {
      localStorage.setItem(FAVORITES_PREFIX + ids.viewer, JSON.stringify(["models", "gone_module", "stock"]));
      renderAs("viewer", "viewer", <Sidebar />);
      const group = await screen.findByTestId("sidebar-favorites");
      const drawn = [...group.querySelectorAll<HTMLElement>("[data-module]")].map((a) => a.dataset.module);
      expect(drawn).toEqual(["models", "stock"]);
      expect(JSON.parse(localStorage.getItem(FAVORITES_PREFIX + ids.viewer)!)).toContain("gone_module");
    });
  });

  describe("top bar", () => {
    it.each([
      // [path, the entry the user came by, the breadcrumb read]
      ["/contacts", "customer_scoring", ["Sprzedaż", "Kontakty"]],
      ["/print-jobs", "timelapse", ["Produkcja", "Zlecenia druku"]],
      ["/analytics", "analytics", ["Sprzedaż", "Dynamiczne ceny"]],
    ] as const)("the breadcrumb of %s reached by %s names the route's first module", async (pathname, module, expected) => {
      renderAs("admin", "admin", <TopBar title="-" onHome={() => {}} />, { pathname, state: { module } });
      const crumb = await screen.findByTestId("breadcrumb");
      expect([...crumb.querySelectorAll("span")].map((e) => e.textContent)).toEqual(expected);
    });
  });

  describe("home launcher", () => {
    it("gives a viewer of the stock module alone one tile, Warehouse, with the badge 1", async () => {
      renderAs("stockViewer", "viewer", <HomeLauncher onNavigate={() => {}} />);
      const grid = await screen.findByRole("group");
      const tiles = within(grid).getAllByRole("button");
      expect(tiles.map((t) => t.dataset.system)).toEqual(["warehouse"]);
      expect(tiles[0]!.querySelector(".system-tile-badge")?.textContent).toBe("1");
    });

    it.each([
      // systems -> columns x rows: 3 columns from 4 systems on, rows rounded up
      [1, 2, 1],
      [3, 2, 2], // ceil(3 / 2) = 2
      [4, 3, 2], // ceil(4 / 3) = 2
      [6, 3, 2],
    ])("%i systems make %i columns and %i rows", (n, cols, rows) => {
      expect(gridShape(n)).toEqual({ cols, rows });
    });
  });

  describe("global search reads", () => {
    beforeAll(async () => {
      const other = await insertUser("nav-other", "admin");
      const own = ids.admin;
      const rows: [string, string, string | null, string][] = [
        // [id, name, brand, owner] — six of the account's filaments match "pl", one more matches by brand only
        ["f1", "PLA Basic", null, own],
        ["f2", "Matte pla", null, own],
        ["f3", "Silk", "Plasto", own],
        ["f4", "PLA+ Red", "Esun", own],
        ["f5", "PLA Blue", null, own],
        ["f6", "PLA Gold", null, own],
        ["f7", "PETG", null, own],
        ["f8", "PLA of another account", null, other],
      ];
      for (const [id, name, brand, owner] of rows) {
        await execute("INSERT INTO filaments (id, user_id, name, brand) VALUES (?, ?, ?, ?)", [id, owner, name, brand]);
      }
      await execute("INSERT INTO contacts (id, user_id, company_name, contact_name, email) VALUES ('c1', ?, NULL, 'Plumber Joe', 'mail@example.test')", [own]);
      await execute("INSERT INTO contacts (id, user_id, company_name, contact_name) VALUES ('c2', ?, 'Plumbing Ltd', 'Anna')", [own]);
      await execute("INSERT INTO models (id, user_id, name, sku) VALUES ('m-other', ?, 'Other model 50%', 'X')", [other]);
      await execute("INSERT INTO sales (id, user_id, model_id, customer_name) VALUES ('s1', ?, NULL, 'Zenon 50% off')", [own]);
    });

    it("finds at most five filaments by name or brand in any case, only the account's own", async () => {
      const found = await searchRecords(ids.admin, "pl");
      const filaments = found.filter((r) => r.route === "/filaments");
      expect(filaments).toHaveLength(5);
      expect(filaments.every((r) => r.type === "🧵" && r.id !== "f8" && r.id !== "f7")).toBe(true);
    });

    it.each([
      ["p", []], // under two characters: nothing is read
      ["50%", [["💰", "Zenon 50% off", "/sales"]]], // a sale without a model is found by its customer
      ["a%b", []], // % and _ are literal: as wildcards they would match "PLA Basic"
      ["pl_", []],
      ["example", []], // a contact is found by its names only
    ] as const)("%s finds %j", async (text, expected) => {
      const found = await searchRecords(ids.admin, text);
      expect(found.map((r) => [r.type, r.title, r.route])).toEqual(expected);
    });

    it("titles a contact by its company, else its contact name", async () => {
      const found = await searchRecords(ids.admin, "plumb");
      expect(found.map((r) => [r.type, r.title])).toEqual([
        ["👤", "Plumber Joe"],
        ["👤", "Plumbing Ltd"],
      ]);
    });
  });
});
