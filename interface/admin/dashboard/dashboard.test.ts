import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { execute, query } from "../../shell/data/db";
import { addWidget, defaultLayout, firstFreeCell, newWidgetId, removeWidget, swapWidgets, type DashboardWidget } from "./layoutEngine";
import { loadLayout, saveLayout } from "./layoutStore";
import { presentGroups, readGroups, type GroupName } from "./dashboardGroups";
import { printerHealth, readIndicators } from "./dashboardQueries";
import { readAlerts, readCharts, readLists } from "./dashboardReads";
import { accountPointingAtForeignNames, FOREIGN_NAME } from "../testing/foreignNames";

describe("layout engine", () => {
  it("starts with fourteen widgets that overlap nowhere", () => {
    const layout = defaultLayout();
    expect(layout.map((w) => w.id)).toEqual(Array.from({ length: 14 }, (_, i) => `w${i + 1}`));
    const cells = layout.flatMap((w) =>
      Array.from({ length: w.sizeW * w.sizeH }, (_, k) => `${w.gridCol + (k % w.sizeW)},${w.gridRow + Math.floor(k / w.sizeW)}`),
    );
    expect(new Set(cells).size).toBe(cells.length);
  });

  it.each([
    { name: "a 2 × 2 widget on the default layout", layout: defaultLayout(), w: 2, h: 2, cell: { gridCol: 1, gridRow: 6 } },
    { name: "a 1 × 1 widget where an indicator was removed", layout: removeWidget(defaultLayout(), "w3"), w: 1, h: 1, cell: { gridCol: 3, gridRow: 1 } },
    { name: "a 2 × 1 widget beside a gap too narrow", layout: removeWidget(defaultLayout(), "w3"), w: 2, h: 1, cell: { gridCol: 1, gridRow: 6 } },
    { name: "anything on an empty grid", layout: [] as DashboardWidget[], w: 2, h: 2, cell: { gridCol: 1, gridRow: 1 } },
  ])("places $name at $cell.gridCol, $cell.gridRow", ({ layout, w, h, cell }) => {
    expect(firstFreeCell(layout, w, h)).toEqual(cell);
  });

  it("adds a type once, with its catalogue size and a fresh id", () => {
    const added = addWidget(defaultLayout(), "executive_kpis", "w_x");
    expect(added.at(-1)).toEqual({ id: "w_x", type: "executive_kpis", gridCol: 1, gridRow: 6, sizeW: 2, sizeH: 2 });
    expect(addWidget(added, "executive_kpis")).toBe(added);
    expect(newWidgetId(1700000000000, () => 0.5)).toBe("w_1700000000000_iiii");
  });

  it("swaps start cells on a drop, and a drop on itself changes nothing", () => {
    const layout = defaultLayout();
    const swapped = swapWidgets(layout, "w7", "w1");
    expect(swapped.find((w) => w.id === "w7")).toMatchObject({ gridCol: 1, gridRow: 1 });
    expect(swapped.find((w) => w.id === "w1")).toMatchObject({ gridCol: 1, gridRow: 2 });
    expect(swapWidgets(layout, "w7", "w7")).toBe(layout);
    expect(swapWidgets(layout, "w7", "nope")).toBe(layout);
  });
});

describe("data groups", () => {
  it("reads only the groups whose widgets are present, each failure kept to its group", async () => {
    // Stock alerts and the notification feed are the default layout's alert widgets.
    const layout = removeWidget(removeWidget(defaultLayout(), "w9"), "w14");
    expect(presentGroups(layout)).toEqual(["indicators", "lists", "charts"]);
    const readers = {
      indicators: vi.fn(async () => "i"),
      lists: vi.fn(async () => {
        throw new Error("no such table");
      }),
      alerts: vi.fn(async () => "a"),
      charts: vi.fn(async () => "c"),
      business: vi.fn(async () => "b"),
    } satisfies Record<GroupName, () => Promise<string>>;
    const out = await readGroups(layout, readers);
    expect(readers.alerts).not.toHaveBeenCalled();
    expect(readers.business).not.toHaveBeenCalled();
    expect(out).toEqual({ indicators: { ok: true, data: "i" }, lists: { ok: false, error: "no such table" }, charts: { ok: true, data: "c" } });
  });

  it.each([
    { d24: 0, open: 0, top: null, health: 100 },
    { d24: 2, open: 1, top: 0.95, health: 30 },
    { d24: 2, open: 1, top: 0.9, health: 60 },
    { d24: 9, open: 3, top: 0.99, health: 0 },
  ])("health with $d24 detections in 24 h, $open open at $top: $health", ({ d24, open, top, health }) => {
    expect(printerHealth(d24, open, top)).toBe(health);
  });
});

let host: HeadlessHost;
let ann: string;
let bob: string;
beforeAll(async () => {
  host = await startHeadlessHost();
  ann = await insertUser("dash-ann", "admin");
  bob = await insertUser("dash-bob", "operator");
}, 30_000);
afterAll(async () => host?.stop());

describe("stored layout", () => {
  it("saves the default layout as 14 rows at positions 0 to 13, per account, and reads it back", async () => {
    expect(await loadLayout(ann)).toEqual(defaultLayout());
    await saveLayout(ann, defaultLayout());
    await saveLayout(bob, swapWidgets(defaultLayout(), "w1", "w2"));
    const rows = await query<{ position: number }>("SELECT position FROM dashboard_layouts WHERE user_id = ? ORDER BY position", [ann]);
    expect(rows.map((r) => r.position)).toEqual(Array.from({ length: 14 }, (_, i) => i));
    expect(await loadLayout(ann)).toEqual(defaultLayout());
    expect((await loadLayout(bob)).find((w) => w.id === "w1")).toMatchObject({ gridCol: 2 });
  });

  it("keeps the stored layout when a save fails half-way", async () => {
    const before = await loadLayout(ann);
    // Two widgets on one start cell break the account's unique cell.
    const clash = [...defaultLayout(), { id: "w_dup", type: "top_models", gridCol: 1, gridRow: 1, sizeW: 1, sizeH: 1 }];
    await expect(saveLayout(ann, clash)).rejects.toThrow(/UNIQUE/);
    expect(await loadLayout(ann)).toEqual(before);
  });
});

describe("indicators", () => {
  it("sum the account's last 30 days, with both stored time forms, and count open work", async () => {
    const now = new Date("2026-06-30T12:00:00Z");
    const sale = (user: string, soldAt: string, price: number, cost: number) =>
      execute("INSERT INTO sales (id, user_id, total_price, total_cost, sold_at) VALUES (?, ?, ?, ?, ?)", [uuidv4(), user, price, cost, soldAt]);
    await sale(ann, "2026-06-29T10:00:00.000Z", 100, 60);
    await sale(ann, "2026-06-01 12:00:00", 50, 50); // exactly 29 days before, database form
    await sale(ann, "2026-05-31 11:59:59", 999, 0); // just outside
    await sale(bob, "2026-06-29T10:00:00.000Z", 500, 0);
    const kpis = await readIndicators(ann, now);
    expect([kpis.sales30d, kpis.profit30d]).toEqual([150, 40]);
    expect((await readIndicators(bob, now)).sales30d).toBe(500);
  });
});

describe("lists and deadlines", () => {
  it("give the rows that sorting every job and order gives, whatever the stamp form and with ties", async () => {
    const u = await insertUser(`dash-lists-${uuidv4()}`);
    const printer = uuidv4();
    await execute("INSERT INTO printers (id, user_id, name) VALUES (?, ?, 'P')", [printer, u]);
    // Twelve jobs of each status (and finished ones that never show), every third written in the
    // database's form, pairs on one instant so that the insertion order breaks the tie.
    const stamp = (i: number) => {
      const at = new Date(Date.UTC(2026, 5, 1, 0, 0, Math.floor(i / 2) * 60));
      return i % 3 === 0 ? at.toISOString().slice(0, 19).replace("T", " ") : at.toISOString();
    };
    for (let i = 0; i < 36; i++) {
      const status = ["queued", "printing", "finished"][i % 3];
      await execute("INSERT INTO print_jobs (id, user_id, printer_id, status, created_at) VALUES (?, ?, ?, ?, ?)", [`${u}-j${i}`, u, printer, status, stamp(i)]);
      const order = ["new", "in_progress", "completed"][i % 3];
      await execute("INSERT INTO orders (id, user_id, customer_name, status, total_amount, due_date, created_at) VALUES (?, ?, ?, ?, 10, ?, ?)",
        [`${u}-o${i}`, u, `c${i}`, order, i % 5 === 0 ? null : stamp(35 - i), stamp(i)]);
    }
    await execute("INSERT INTO maintenance_log (id, user_id, printer_id, title, next_due_at) VALUES (?, ?, ?, 'oil', ?)", [uuidv4(), u, printer, stamp(6)]);
    const lists = await readLists(u);
    const sortedJobs = await query<{ id: string }>(
      `SELECT id FROM print_jobs WHERE user_id = ? AND status IN ('queued', 'printing') ORDER BY julianday(created_at) DESC, rowid DESC LIMIT 8`, [u]);
    expect(lists.jobs.map((j) => j.id)).toEqual(sortedJobs.map((j) => j.id));
    const sortedOrders = await query<{ id: string }>("SELECT id FROM orders WHERE user_id = ? ORDER BY julianday(created_at) DESC, rowid DESC LIMIT 8", [u]);
    expect(lists.orders.map((o) => o.id)).toEqual(sortedOrders.map((o) => o.id));
    const sortedDeadlines = await query<{ id: string }>(
      `SELECT id FROM (
         SELECT id, due_date AS at, rowid AS r FROM orders WHERE user_id = ?1 AND status IN ('new', 'in_progress') AND due_date IS NOT NULL
         UNION ALL SELECT id, next_due_at AS at, rowid AS r FROM maintenance_log WHERE user_id = ?1 AND next_due_at IS NOT NULL)
       ORDER BY julianday(at), r LIMIT 8`, [u]);
    const deadlines = (await readAlerts(u)).deadlines;
    expect(deadlines.map((d) => d.id)).toEqual(sortedDeadlines.map((d) => d.id));
    expect(deadlines.map((d) => d.kind)).toContain("maintenance");
  });
});

describe("names of another account", () => {
  it("never show on the account's lists and charts, though its rows point at them", async () => {
    const now = new Date();
    const { me, job } = await accountPointingAtForeignNames(now);
    const shown = JSON.stringify([await readLists(me), await readCharts(me, now)]);
    expect(shown).toContain(job);
    expect(shown).not.toContain(FOREIGN_NAME);
  });
});
