import { beforeAll, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../shell/data/db";
import { insertUser } from "../shell/testing/testDb";
import { insertContact, insertModel, useSuiteHost, auditRows } from "../sales/testing/salesRows";
import { getItemBalance } from "../production/stockLedger";
import { filterStockRows, listStockRows, stockSheetRows, updateStockRow, type StockRow } from "./stockRows";
import { hasStockToSell, listSales } from "../sales/salesRegister";
import { correctionDifferences, correctionLines, createCorrection } from "../finance/registerDocuments";
import { roundMoney } from "../shell/money";
import { sellFromStock, type StockSaleForm } from "./stockSale";
import { deleteWarehouse, listMovableStock, listRecentTransfers, listWarehouses, saveWarehouse, transferStock, warehouseTypeChoices, type WarehouseRow } from "./warehouses";

describe("stock over a real database", () => {
  useSuiteHost();
  let account: string;
  let other: string;
  beforeAll(async () => {
    account = await insertUser(`stock-${uuidv4()}`);
    other = await insertUser(`stock-other-${uuidv4()}`);
  });

  async function stockOf(accountId: string, fields: { name?: string; quantity: number; unit_cost?: number; unit_price?: number; shelf_location?: string | null; warehouse_id?: string | null }) {
    const modelId = await insertModel(accountId, fields.name ?? `Model ${uuidv4().slice(0, 6)}`);
    const id = uuidv4();
    await execute(
      "INSERT INTO stock (id, user_id, model_id, quantity, unit_cost, unit_price, shelf_location, warehouse_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      [id, accountId, modelId, fields.quantity, fields.unit_cost ?? 0, fields.unit_price ?? 0, fields.shelf_location ?? null, fields.warehouse_id ?? null],
    );
    const row = (await listStockRows(accountId)).find((r) => r.id === id);
    if (!row) throw new Error("stock row not listed");
    return row;
  }

  const form = (fields: Partial<StockSaleForm>): StockSaleForm => ({
    quantity: 1, unitPrice: 0, customer: "Klient detaliczny", contactId: null, channel: "", vatRate: 23, ...fields,
  });
  const quiet = { log: () => undefined };
  const saleRow = (id: string) => query("SELECT * FROM sales WHERE id = ?", [id]).then((r) => r[0]);
  const stockRow = (id: string) => query("SELECT * FROM stock WHERE id = ?", [id]).then((r) => r[0]);

  describe("selling from stock", () => {
    it.each([
      { what: "2 of 5 at 123.00 with 23 %", stock: 5, cost: 0, price: 123, sell: 2, rate: 23, expect: { total_price: 246, net_price: 200, vat_amount: 46, margin_percent: 100 }, left: 3 },
      { what: "3 of 4 at 10.00 with 8 % and cost 4", stock: 4, cost: 4, price: 10, sell: 3, rate: 8, expect: { total_price: 30, net_price: 27.78, vat_amount: 2.22, margin_percent: 60, total_cost: 12, profit: 18 }, left: 1 },
      { what: "1 at a price of 0", stock: 2, cost: 3, price: 0, sell: 1, rate: 5, expect: { total_price: 0, margin_percent: 0, profit: -3 }, left: 1 },
    ])("$what", async (c) => {
      const row = await stockOf(account, { quantity: c.stock, unit_cost: c.cost, unit_price: c.price });
      const result = await sellFromStock(account, row, form({ quantity: c.sell, unitPrice: c.price, vatRate: c.rate }), quiet);
      expect(await saleRow(result.saleId)).toMatchObject({ ...c.expect, quantity: c.sell, vat_rate: c.rate, gross_price: c.expect.total_price, model_id: row.model_id });
      expect((await stockRow(row.id)).quantity).toBe(c.left);
      expect(result.documentsIssued).toBe(true);
    });

    // An invoice without a buyer (no customer, no contact) could not be sent or reported.
    it.each([
      { what: "no customer and no contact", customer: "", types: ["WZ"], buyer: [null], releaseNoteOnly: true },
      { what: "only blanks as the customer", customer: "   ", types: ["WZ"], buyer: [null], releaseNoteOnly: true },
      { what: "a customer typed in", customer: "Jan Nowak", types: ["WZ", "FV"], buyer: ["Jan Nowak", "Jan Nowak"], releaseNoteOnly: false },
    ])("a sale to $what issues the invoice only with a buyer", async (c) => {
      const row = await stockOf(account, { quantity: 3, unit_price: 89 });
      const result = await sellFromStock(account, row, form({ quantity: 1, unitPrice: 89, customer: c.customer }), quiet);
      expect(result).toMatchObject({ documentsIssued: !c.releaseNoteOnly, releaseNoteOnly: c.releaseNoteOnly });
      const docs = await query<{ doc_type: string; counterparty_name: string | null }>(
        "SELECT doc_type, counterparty_name FROM documents WHERE sale_id = ? ORDER BY doc_type DESC", [result.saleId]);
      expect(docs.map((d) => d.doc_type)).toEqual(c.types);
      expect(docs.map((d) => d.counterparty_name)).toEqual(c.buyer);
    });

    // A net unit price rounded first (8.90 / 1.23 = 7.24) billed 89.05 for a sale of 89.00.
    it.each([
      { sell: 10, price: 8.9, rate: 23, gross: 89, net: 72.36, vat: 16.64 },
      { sell: 1000, price: 8.9, rate: 23, gross: 8900, net: 7235.77, vat: 1664.23 },
      { sell: 3, price: 8.9, rate: 8, gross: 26.7, net: 24.72, vat: 1.98 },
      { sell: 7, price: 0.99, rate: 5, gross: 6.93, net: 6.6, vat: 0.33 },
    ])("the release note and invoice of $sell x $price at $rate % carry the sale's gross and net", async (c) => {
      const row = await stockOf(account, { quantity: c.sell, unit_price: c.price });
      const { saleId } = await sellFromStock(account, row, form({ quantity: c.sell, unitPrice: c.price, vatRate: c.rate }), quiet);
      expect(await saleRow(saleId)).toMatchObject({ total_price: c.gross, gross_price: c.gross, net_price: c.net, vat_amount: c.vat });
      const docs = await query<{ id: string; total_gross: number; total_net: number; total_vat: number }>(
        "SELECT id, total_gross, total_net, total_vat FROM documents WHERE sale_id = ? ORDER BY doc_type DESC", [saleId]);
      expect(docs.map(({ id: _, ...totals }) => totals)).toEqual([
        { total_gross: c.gross, total_net: c.net, total_vat: c.vat }, { total_gross: c.gross, total_net: c.net, total_vat: c.vat },
      ]);
      const lines = await query("SELECT quantity, net_amount, vat_amount, gross_amount FROM document_items WHERE document_id = ?", [docs[1].id]);
      expect(lines).toEqual([{ quantity: c.sell, net_amount: c.net, vat_amount: c.vat, gross_amount: c.gross }]);
    });

    it("selling everything deletes the row and keeps the sale, its movement and both documents", async () => {
      const row = await stockOf(account, { name: "Lamp", quantity: 5, unit_cost: 2, unit_price: 50 });
      await execute("INSERT INTO movement_ledger (id, user_id, movement_type, item_id, quantity) VALUES (?, ?, 'production_output', ?, 5)", [uuidv4(), account, row.model_id]);
      const contact = await insertContact(account, { company_name: "Acme", nip: "5260250274", street: "Polna 1", city: "Kraków", postal_code: "30-001" });
      const now = new Date(2026, 2, 10, 12, 0, 0);
      const { saleId } = await sellFromStock(account, row, form({ quantity: 5, unitPrice: 50, customer: "Acme", contactId: contact }), { ...quiet, now });
      expect(await stockRow(row.id)).toBeUndefined();
      expect(await saleRow(saleId)).toMatchObject({ quantity: 5, total_price: 250, contact_id: contact });
      const movements = await query("SELECT movement_type, quantity, unit_cost, document_ref, notes FROM movement_ledger WHERE item_id = ? AND movement_type = 'sale'", [row.model_id]);
      expect(movements).toEqual([{ movement_type: "sale", quantity: 5, unit_cost: 2, document_ref: saleId, notes: "Sale to Acme" }]);
      expect(await getItemBalance(account, row.model_id)).toBe(0);
      const docs = await query("SELECT doc_type, counterparty_name, counterparty_nip, counterparty_city, issue_date, due_date, total_gross FROM documents WHERE sale_id = ? ORDER BY doc_type DESC", [saleId]);
      expect(docs).toEqual([
        { doc_type: "WZ", counterparty_name: "Acme", counterparty_nip: "5260250274", counterparty_city: "Kraków", issue_date: "2026-03-10", due_date: null, total_gross: 250 },
        { doc_type: "FV", counterparty_name: "Acme", counterparty_nip: "5260250274", counterparty_city: "Kraków", issue_date: "2026-03-10", due_date: "2026-03-24", total_gross: 250 },
      ]);
      const [c] = await query("SELECT total_orders, total_revenue FROM contacts WHERE id = ?", [contact]);
      expect(c).toEqual({ total_orders: 1, total_revenue: 250 });
      const audit = await auditRows(account, "stock");
      expect(audit.find((a) => a.record_id === row.id)).toMatchObject({ operation: "delete", changed_fields: JSON.stringify([{ field: "reason", oldValue: null, newValue: "sale" }]) });
    });

    it("a stock row that changed since the dialog opened fails the sale and changes nothing", async () => {
      const row = await stockOf(account, { quantity: 3, unit_price: 10 });
      const contact = await insertContact(account, { company_name: "Stale Ltd" });
      await execute("UPDATE stock SET quantity = 1 WHERE id = ?", [row.id]);
      await expect(sellFromStock(account, row, form({ quantity: 2, unitPrice: 10, contactId: contact }), quiet)).rejects.toThrow("stock.errors.stale");
      expect(await query("SELECT id FROM sales WHERE model_id = ?", [row.model_id])).toEqual([]);
      expect((await stockRow(row.id)).quantity).toBe(1);
      expect(await query("SELECT total_orders FROM contacts WHERE id = ?", [contact])).toEqual([{ total_orders: 0 }]);
      expect(await query("SELECT id FROM movement_ledger WHERE item_id = ?", [row.model_id])).toEqual([]);
    });

    it("another account's row or contact is refused with nothing written", async () => {
      const foreign = await stockOf(other, { quantity: 3, unit_price: 10 });
      await expect(sellFromStock(account, foreign, form({ quantity: 1, unitPrice: 10 }), quiet)).rejects.toThrow("stock.errors.stale");
      expect((await stockRow(foreign.id)).quantity).toBe(3);
      const mine = await stockOf(account, { quantity: 3, unit_price: 10 });
      const theirs = await insertContact(other);
      await expect(sellFromStock(account, mine, form({ quantity: 1, contactId: theirs }), quiet)).rejects.toThrow("stock.errors.contactGone");
      expect(await query("SELECT id FROM sales WHERE model_id IN (?, ?)", [foreign.model_id, mine.model_id])).toEqual([]);
    });

    // A sale's invoice is priced gross: its corrections are priced gross too, and the register and
    // the contact follow them. 299 × 8,90 corrected to 290 lowers it by 9 × 8,90 = 80,10 zł.
    it.each([
      { sell: 299, price: 8.9, to: 290, change: { net: -65.13, vat: -14.97, gross: -80.1 }, after: 2581 },
      { sell: 2, price: 89, to: 0, change: { net: -144.72, vat: -33.28, gross: -178 }, after: 0 },
      { sell: 2, price: 24.99, to: 0, change: { net: -40.63, vat: -9.35, gross: -49.98 }, after: 0 },
      { sell: 3, price: 129, to: 2, change: { net: -104.87, vat: -24.13, gross: -129 }, after: 258 },
      { sell: 1, price: 1.1, to: 0, change: { net: -0.89, vat: -0.21, gross: -1.1 }, after: 0 },
    ])("$sell x $price sold and corrected to $to: the correction, the invoice, the register and the contact agree", async (c) => {
      const row = await stockOf(account, { quantity: c.sell, unit_cost: 2, unit_price: c.price });
      const contact = await insertContact(account, { company_name: `Klient ${uuidv4().slice(0, 6)}` });
      const { saleId } = await sellFromStock(account, row, form({ quantity: c.sell, unitPrice: c.price, contactId: contact }), quiet);
      const [fv] = await query<{ id: string; total_gross: number }>("SELECT id, total_gross FROM documents WHERE sale_id = ? AND doc_type = 'FV'", [saleId]);
      const lines = (await correctionLines(account, fv.id)).map((l) => ({ ...l, quantity: c.to }));
      expect(lines.map((l) => [l.grossPriced, l.originalPrice])).toEqual([[true, c.price]]);
      expect(correctionDifferences(lines)).toEqual(c.change);
      const fk = await createCorrection(account, fv.id, "Zwrot", lines);
      expect([fk.total_net, fk.total_vat, fk.total_gross]).toEqual([c.change.net, c.change.vat, c.change.gross]);
      const [owed] = await query<{ owed: number }>("SELECT round(total_gross + corrections_gross, 2) AS owed FROM documents WHERE id = ?", [fv.id]);
      expect(owed.owed).toBe(c.after);
      const listed = (await listSales(account, 1, 500)).rows.find((r) => r.id === saleId)!;
      expect([listed.quantity, listed.total_price, listed.profit, listed.corrected]).toEqual([c.to, c.after, roundMoney(c.after - c.sell * 2), true]);
      const [stored] = await query<{ total_revenue: number }>("SELECT total_revenue FROM contacts WHERE id = ?", [contact]);
      expect(stored.total_revenue).toBe(c.after);
      // A cancelled correction counts no more.
      await execute("UPDATE documents SET status = 'cancelled' WHERE id = ?", [fk.id]);
      const [back] = await query<{ total_revenue: number }>("SELECT total_revenue FROM contacts WHERE id = ?", [contact]);
      const relisted = (await listSales(account, 1, 500)).rows.find((r) => r.id === saleId)!;
      expect([back.total_revenue, relisted.quantity, relisted.total_price, relisted.corrected]).toEqual([roundMoney(c.sell * c.price), c.sell, roundMoney(c.sell * c.price), false]);
    });

    it("sorts the register by the quantity it shows: a sale of 8 corrected to 3 sorts below one of 5", async () => {
      const fresh = await insertUser(`stock-sorted-${uuidv4()}`);
      const sold = async (quantity: number) => {
        const row = await stockOf(fresh, { quantity, unit_cost: 2, unit_price: 10 });
        return (await sellFromStock(fresh, row, form({ quantity, unitPrice: 10, contactId: await insertContact(fresh) }), quiet)).saleId;
      };
      const five = await sold(5);
      const eight = await sold(8);
      const [fv] = await query<{ id: string }>("SELECT id FROM documents WHERE sale_id = ? AND doc_type = 'FV'", [eight]);
      await createCorrection(fresh, fv.id, "Zwrot", (await correctionLines(fresh, fv.id)).map((l) => ({ ...l, quantity: 3 })));
      const order = async (direction: "asc" | "desc") =>
        (await listSales(fresh, 1, 50, { sort: { key: "quantity", direction } })).rows.map((r) => [r.id, r.quantity, r.corrected]);
      expect(await order("asc")).toEqual([[eight, 3, true], [five, 5, false]]);
      expect(await order("desc")).toEqual([[five, 5, false], [eight, 3, true]]);
    });

    it.each([
      [{ quantity: 0 }, "stock.errors.quantityInvalid"],
      [{ quantity: 4 }, "stock.errors.quantityInvalid"],
      [{ quantity: "1.5" }, "stock.errors.quantityInvalid"],
      [{ quantity: "two" }, "stock.errors.quantityInvalid"],
      [{ unitPrice: "12,x" }, "stock.errors.unitPriceInvalid"],
      [{ unitPrice: -1 }, "stock.errors.unitPriceInvalid"],
      [{ vatRate: 7 }, "documents.errors.invalidVatRate"],
    ])("refuses %o before writing", async (fields, key) => {
      const row = await stockOf(account, { quantity: 3, unit_price: 10 });
      await expect(sellFromStock(account, row, form({ quantity: 1, unitPrice: 10, ...fields }), quiet)).rejects.toThrow(key);
      expect((await stockRow(row.id)).quantity).toBe(3);
    });
  });

  describe("stock list", () => {
    it("a search in lower case finds a shelf written in upper case; the edit stores the shelf the list shows; edits keep to the account", async () => {
      const row = await stockOf(account, { name: "Gear", quantity: 2, shelf_location: "REGAL A-3" });
      const rows = await listStockRows(account);
      expect(filterStockRows(rows, "regal a").map((r) => r.id)).toEqual([row.id]);
      expect(filterStockRows(rows, "gEaR").map((r) => r.id)).toContain(row.id);
      await updateStockRow(account, row, { unit_price: "19,90", shelf_location: " A1-03 " });
      expect(await stockRow(row.id)).toMatchObject({ unit_price: 19.9, shelf_location: "A1-03" });
      expect(stockSheetRows((await listStockRows(account)).filter((r) => r.id === row.id), (key) => key)[0]["stock.location"]).toBe("A1-03");
      // A second edit starts from the row as stored after the first, as a list reloaded after a save shows it.
      await updateStockRow(account, { ...row, ...(await stockRow(row.id)) }, { unit_price: "19,90", shelf_location: "  " });
      expect(await stockRow(row.id)).toMatchObject({ unit_price: 19.9, shelf_location: null });
      await expect(updateStockRow(account, row, { unit_price: "abc", shelf_location: "" })).rejects.toThrow("stock.errors.unitPriceInvalid");
      const foreign = await stockOf(other, { quantity: 1 });
      await expect(updateStockRow(account, foreign as StockRow, { unit_price: 1, shelf_location: "x" })).rejects.toThrow("stock.errors.rowGone");
      expect((await stockRow(foreign.id)).unit_price).toBe(0);
    });

    it("there is stock to sell only once the account itself holds a piece", async () => {
      const seller = await insertUser(`stock-seller-${uuidv4()}`);
      const steps: [string, () => Promise<unknown>, boolean][] = [
        ["no stock", async () => undefined, false],
        ["a row sold out", () => stockOf(seller, { quantity: 0 }), false],
        ["pieces of another account", () => stockOf(other, { quantity: 5 }), false],
        ["one piece of its own", () => stockOf(seller, { quantity: 1 }), true],
      ];
      for (const [what, add, expected] of steps) {
        await add();
        expect(await hasStockToSell(seller), what).toBe(expected);
      }
    });
  });

  describe("transfers between warehouses", () => {
    it("moves a row's whole quantity with its cost and price, and records the transfer", async () => {
      const from = await saveWarehouse(account, null, { name: "Hala A", type: "finished" });
      const to = await saveWarehouse(account, null, { name: "Hala B", type: "parts" });
      const row = await stockOf(account, { name: "Bracket", quantity: 4, unit_cost: 3.5, unit_price: 12, warehouse_id: from });
      const movable = (await listMovableStock(account)).find((r) => r.id === row.id)!;
      await transferStock(account, movable, to, "4");
      expect(await query("SELECT quantity, unit_cost, unit_price, warehouse_id FROM stock WHERE model_id = ?", [row.model_id])).toEqual([
        { quantity: 4, unit_cost: 3.5, unit_price: 12, warehouse_id: to },
      ]);
      expect((await listRecentTransfers(account))[0]).toMatchObject({ model_name: "Bracket", from_name: "Hala A", to_name: "Hala B", quantity: 4 });
      const [m] = await query("SELECT movement_type, quantity, source_warehouse_id, dest_warehouse_id, notes FROM movement_ledger WHERE item_id = ?", [row.model_id]);
      expect(m).toEqual({ movement_type: "transfer", quantity: 4, source_warehouse_id: from, dest_warehouse_id: to, notes: "Transfer" });
      const counts = Object.fromEntries((await listWarehouses(account)).map((w) => [w.name, w.items]));
      expect(counts).toMatchObject({ "Hala A": 0, "Hala B": 1 });
    });

    it.each([
      ["a partial transfer", 2, "warehouses.errors.partialTransfer"],
      ["more than the row holds", 5, "warehouses.errors.quantityInvalid"],
      ["nothing", 0, "warehouses.errors.quantityInvalid"],
    ])("refuses %s up front and changes nothing", async (_what, quantity, key) => {
      const to = await saveWarehouse(account, null, { name: `Target ${uuidv4().slice(0, 4)}`, type: "finished" });
      const row = await stockOf(account, { quantity: 4 });
      const movable = (await listMovableStock(account)).find((r) => r.id === row.id)!;
      await expect(transferStock(account, movable, to, quantity)).rejects.toThrow(key);
      expect(await stockRow(row.id)).toMatchObject({ quantity: 4, warehouse_id: null });
      expect(await query("SELECT id FROM stock_transfers WHERE model_id = ?", [row.model_id])).toEqual([]);
    });

    it("a target that is another account's or inactive changes nothing", async () => {
      const theirs = await saveWarehouse(other, null, { name: "Theirs", type: "finished" });
      const closed = await saveWarehouse(account, null, { name: "Closed", type: "raw" });
      await execute("UPDATE warehouses SET active = 0 WHERE id = ?", [closed]);
      const row = await stockOf(account, { quantity: 2 });
      const movable = (await listMovableStock(account)).find((r) => r.id === row.id)!;
      for (const target of [theirs, closed]) {
        await expect(transferStock(account, movable, target, 2)).rejects.toThrow("warehouses.errors.stale");
      }
      expect(await stockRow(row.id)).toMatchObject({ quantity: 2, warehouse_id: null });
      expect(await query("SELECT id FROM stock_transfers WHERE model_id = ?", [row.model_id])).toEqual([]);
    });

    it("a stored type the list lacks is offered and kept on a rename; a refusal names its field", async () => {
      const id = uuidv4();
      await execute("INSERT INTO warehouses (id, user_id, name, type, description, is_default) VALUES (?, ?, 'Filament Vault', 'material', 'Regały A-D', 1)", [id, account]);
      const vault = (await listWarehouses(account)).find((w) => w.id === id)!;
      expect(warehouseTypeChoices(vault.type)).toEqual(["finished", "parts", "raw", "material"]);
      await saveWarehouse(account, vault, { name: "Filament Vault A", type: "material" });
      expect(await query("SELECT name, type, description, is_default FROM warehouses WHERE id = ?", [id])).toEqual([
        { name: "Filament Vault A", type: "material", description: "Regały A-D", is_default: 1 },
      ]);
      const refusals: [WarehouseRow | null, { name: string; type: string }, string, string][] = [
        [null, { name: "Nowy", type: "material" }, "type", "warehouses.errors.typeInvalid"],
        [vault, { name: "Filament Vault", type: "returns" }, "type", "warehouses.errors.typeInvalid"],
        [vault, { name: "   ", type: "material" }, "name", "warehouses.errors.nameRequired"],
      ];
      for (const [editing, form, field, message] of refusals) {
        await expect(saveWarehouse(account, editing, form)).rejects.toThrow(expect.objectContaining({ field, message }));
      }
      expect((await query("SELECT name FROM warehouses WHERE id = ?", [id]))[0]).toEqual({ name: "Filament Vault A" });
    });

    it("a warehouse needs a name; deleting one keeps its stock without a warehouse", async () => {
      await expect(saveWarehouse(account, null, { name: "   ", type: "finished" })).rejects.toThrow("warehouses.errors.nameRequired");
      const w = await saveWarehouse(account, null, { name: "Temporary", type: "finished" });
      const row = await stockOf(account, { quantity: 1, warehouse_id: w });
      await expect(deleteWarehouse(other, w)).rejects.toThrow("warehouses.errors.gone");
      await deleteWarehouse(account, w);
      expect(await stockRow(row.id)).toMatchObject({ quantity: 1, warehouse_id: null });
    });
  });
});
