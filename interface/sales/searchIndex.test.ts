// The searched lists over the rows their indexes name first: they find exactly what
// the search's own rule finds (a lowered text that holds the lowered query), whether
// the query is long enough for trigrams or not, and whether its candidates are few or many.
import { beforeAll, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute } from "../shell/data";
import { hostAvailable, quorvaneBinary } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { FEW_CANDIDATES } from "../shell/data/textSearch";
import { loadPrintJobs } from "../production/printJobs";
import { loadProductionOrders } from "../production/productionOrders";
import { listOrders } from "./orders";
import { listSales } from "./salesRegister";
import { insertModel, insertOrder, useSuiteHost } from "./testing/salesRows";

const CUSTOMERS = ["ŁÓDŹ Kaliska", "Größe GmbH", "GRÖSSE AG", "50% rabat", "Sklep_1", "Zwykły klient"];

describe.skipIf(!hostAvailable())(`searched lists over their indexes (needs ${quorvaneBinary()})`, () => {
  useSuiteHost();
  let account = "";
  let other = "";
  const orderIds = new Map<string, string>();
  const saleIds = new Map<string, string>();
  let kubek = "";
  const orderId = (name: string) => orderIds.get(name) ?? "";
  const saleId = (name: string) => saleIds.get(name) ?? "";

  const insertSale = async (owner: string, fields: Record<string, string | null>) => {
    const id = uuidv4();
    const keys = Object.keys(fields);
    await execute(`INSERT INTO sales (id, user_id, ${keys.join(", ")}) VALUES (?, ?, ${keys.map(() => "?").join(", ")})`, [id, owner, ...Object.values(fields)]);
    return id;
  };
  const orderNames = async (text: string, owner = account) => (await listOrders(owner, 1, 50, text)).rows.map((r) => r.customer_name).sort();
  const saleNames = async (text: string) => (await listSales(account, 1, 50, { search: text })).rows.map((r) => r.customer_name ?? r.model_name).sort();

  beforeAll(async () => {
    account = await insertUser("search-index-admin");
    other = await insertUser("search-index-other");
    for (const [i, name] of CUSTOMERS.entries()) {
      orderIds.set(name, await insertOrder(account, { customer_name: name, order_number: `ZAM/${i}`, created_at: `2026-01-0${i + 1} 10:00:00` }));
      saleIds.set(name, await insertSale(account, { customer_name: name, channel: i === 4 ? "Allegro_PL" : "sklep" }));
    }
    await insertOrder(other, { customer_name: "Łódź Cudza", order_number: "ZAM/OBCY" });
    await insertSale(other, { customer_name: "Łódź Cudza", channel: "sklep" });
    kubek = await insertModel(account, "Kubek Łódzki");
    await insertSale(account, { customer_name: null, channel: null, model_id: kubek });
  });

  it.each<[string, string[]]>([
    ["łódź", ["ŁÓDŹ Kaliska"]],
    ["ŁÓDŹ", ["ŁÓDŹ Kaliska"]],
    ["größe", ["Größe GmbH"]],
    ["GRÖSSE", ["GRÖSSE AG"]],
    ["gmbh", ["Größe GmbH"]],
    // % and _ are letters of the text, not patterns
    ["0% r", ["50% rabat"]],
    ["%", ["50% rabat"]],
    ["p_1", ["Sklep_1"]],
    ["_", ["Sklep_1"]],
    // one or two letters: no trigram, every row of the account looked at
    ["ka", ["ŁÓDŹ Kaliska"]],
    ["zam/", CUSTOMERS.slice().sort()],
    ["zzz", []],
    ["cudza", []],
  ])("orders found by %j", async (text, expected) => {
    expect(await orderNames(text)).toEqual(expected);
  });

  it.each<[string, string[]]>([
    ["ŁÓDZ", ["Kubek Łódzki"]],
    ["größe", ["Größe GmbH"]],
    ["_pl", ["Sklep_1"]],
    ["kubek", ["Kubek Łódzki"]],
    ["cudza", []],
    ["sk", CUSTOMERS.slice().sort()],
  ])("sales found by %j", async (text, expected) => {
    expect(await saleNames(text)).toEqual(expected);
  });

  it("follows a renamed and a deleted order, and the production orders of a renumbered one", async () => {
    const renamed = orderId("Zwykły klient");
    await execute("UPDATE orders SET customer_name = 'Nowa Nazwa', order_number = 'ZAM/NOWY' WHERE id = ?", [renamed]);
    await execute("UPDATE sales SET customer_name = 'Nowa Nazwa' WHERE id = ?", [saleId("Zwykły klient")]);
    await execute("DELETE FROM orders WHERE id = ?", [orderId("Größe GmbH")]);
    await execute("DELETE FROM sales WHERE id = ?", [saleId("Größe GmbH")]);
    expect([await orderNames("zwykły"), await orderNames("nowa naz"), await orderNames("größe")]).toEqual([[], ["Nowa Nazwa"], []]);
    expect([await saleNames("zwykły"), await saleNames("NOWA NAZ"), await saleNames("gmbh")]).toEqual([[], ["Nowa Nazwa"], []]);

    await execute("INSERT INTO production_orders (id, user_id, order_id) VALUES (?, ?, ?)", [uuidv4(), account, renamed]);
    await execute("INSERT INTO production_orders (id, user_id, order_id) VALUES (?, ?, ?)", [uuidv4(), account, orderId("ŁÓDŹ Kaliska")]);
    const planned = async (text: string) => (await loadProductionOrders(account, { search: text })).rows.map((r) => r.order_number).sort();
    expect([await planned("zam/nowy"), await planned("zam/0"), await planned("zam/5"), await planned("/"), await planned("obcy")])
      .toEqual([["ZAM/NOWY"], ["ZAM/0"], [], ["ZAM/0", "ZAM/NOWY"], []]);
    await execute("UPDATE orders SET order_number = 'ZAM/ŁÓDŹ' WHERE id = ?", [orderId("ŁÓDŹ Kaliska")]);
    expect([await planned("zam/0"), await planned("zam/łódź")]).toEqual([[], ["ZAM/ŁÓDŹ"]]);
  });

  it("finds print jobs by their model's, printer's and filament's names and their status word", async () => {
    const printer = uuidv4();
    await execute("INSERT INTO printers (id, user_id, name) VALUES (?, ?, 'Drukarka GRÖSSE')", [printer, account]);
    const job = async (fields: Record<string, string>) => {
      const id = uuidv4();
      const keys = Object.keys(fields);
      await execute(`INSERT INTO print_jobs (id, user_id, ${keys.join(", ")}) VALUES (?, ?, ${keys.map(() => "?").join(", ")})`, [id, account, ...Object.values(fields)]);
      return id;
    };
    const byModel = await job({ model_id: kubek, status: "queued" });
    const byPrinter = await job({ printer_id: printer, status: "finished" });
    const theirs = uuidv4();
    await execute("INSERT INTO print_jobs (id, user_id, status) VALUES (?, ?, 'Łódź')", [theirs, other]);
    const found = async (text: string) => (await loadPrintJobs(account, 1, 50, text)).rows.map((r) => r.id).sort();
    expect(await found("łódzk")).toEqual([byModel]);
    expect(await found("grösse")).toEqual([byPrinter]);
    expect(await found("FINISH")).toEqual([byPrinter]);
    expect(await found("ue")).toEqual([byModel]);
    expect(await found("łódź")).toEqual([]);
    expect(await found("zzz")).toEqual([]);
    await execute("UPDATE models SET name = 'Wazon' WHERE id = ?", [kubek]);
    expect([await found("kubek"), await found("wazon")]).toEqual([[], [byModel]]);
  });

  it("pages a common word over more candidates than are read one by one, as over few", async () => {
    const bulk = await insertUser("search-index-bulk");
    await execute(
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)
       INSERT INTO orders (id, user_id, customer_name, created_at)
       SELECT 'bulk-' || i, ?, 'Hurtownia ' || i, datetime('2026-01-01', '+' || i || ' minutes') FROM n`,
      [FEW_CANDIDATES + 10, bulk],
    );
    const common = await listOrders(bulk, 2, 50, "HURTOWNIA");
    expect([common.rows.length, common.rows[0].customer_name, common.more]).toEqual([50, `Hurtownia ${FEW_CANDIDATES + 10 - 50}`, true]);
    const rare = await listOrders(bulk, 1, 50, `towNIA ${FEW_CANDIDATES + 7}`);
    expect([rare.total, rare.rows.map((r) => r.customer_name)]).toEqual([1, [`Hurtownia ${FEW_CANDIDATES + 7}`]]);
    expect(await orderNames("hurtownia")).toEqual([]);
  });
});
