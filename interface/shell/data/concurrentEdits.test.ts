// Two pages (two bridge connections to one host) that change the same record:
// what each changed is kept, a change over a colleague's is refused in words
// with what is stored now, and a payment names the paid total it read.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import type { HostClient } from "../host";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../testing/headlessHost";
import { asPage } from "../testing/asPage";
import { insertUser } from "../testing/testDb";
import { DB_URL, execute, query, type Row } from "./db";
import { ChangedMeanwhileError, RecordGoneError } from "./editedRow";
import { errorText } from "../notices/errorText";
import { auditSettled } from "../audit";
import { getOrder, saveOrder, type OrderForm, type OrderRow } from "../../sales/orders";
import { contactFormOf, saveContact, type ContactRow } from "../../sales/contacts";
import { getContact } from "../../sales/contactsList";
import { insertContact, insertModel, insertOrder } from "../../sales/testing/salesRows";
import { listStockRows, updateStockRow, type StockRow } from "../../stock/stockRows";
import { listModels, modelFormOf, saveModel, type ModelRow } from "../../stock/models";
import { PaidMeanwhileError, getInvoicePaymentPosition, registerPayment } from "../../finance/payments";
import { getFilament, saveFilament, type FilamentRow } from "../../stock/filaments";
import { NEW_FILAMENT_FORM, filamentFormOf } from "../../stock/filamentForm";
import { NEW_PRINTER_FORM, printerExtras, printerFormOf, savePrinter, type PrinterRow } from "../../printers/register/printersQueries";

// The words of a refusal with their values, without the dictionaries.
const t = (key: string, values?: Record<string, unknown>) => (values ? `${key} ${JSON.stringify(values)}` : key);

const orderForm = (row: OrderRow): OrderForm => ({
  order_number: row.order_number ?? "", customer_name: row.customer_name, customer_contact: row.customer_contact ?? "",
  contact_id: row.contact_id ?? "", status: row.status, priority: row.priority, total_amount: String(row.total_amount),
  due_date: row.due_date ?? "", notes: row.notes ?? "", currency: row.currency || "PLN",
});

/** An editor as its dialog uses it: the record as read, and a save of some of its form's fields over that read. */
interface Editor {
  name: string;
  make(account: string): Promise<string>;
  read(account: string, id: string): Promise<Row>;
  save(account: string, read: Row, patch: Record<string, string>): Promise<unknown>;
  stored(id: string): Promise<Row>;
  /** Two fields two colleagues change, with the values they type and the label of the first. */
  first: [column: string, a: string, b: string];
  second: [column: string, value: string, stored: unknown];
  label: string;
}

const storedIn = (table: string) => async (id: string) => (await query(`SELECT * FROM ${table} WHERE id = ?`, [id]))[0];

const editors: Editor[] = [
  {
    name: "order",
    make: (account) => insertOrder(account, { customer_name: "Firma", notes: "pierwotne", priority: "normal" }),
    read: async (account, id) => (await getOrder(account, id))!,
    save: (account, read, patch) => saveOrder(account, {
      editing: read as OrderRow, form: { ...orderForm(read as OrderRow), ...patch }, applyVip: false, vip: { percent: 10 }, canViewScoring: false,
    }),
    stored: storedIn("orders"),
    first: ["notes", "od A", "od C"],
    second: ["priority", "urgent", "urgent"],
    label: "common.notes",
  },
  {
    name: "contact",
    make: (account) => insertContact(account, { company_name: "Alfa", city: "Gdańsk", notes: "pierwotne" }),
    read: async (account, id) => (await getContact(account, id))!,
    save: (account, read, patch) => saveContact(account, read as ContactRow, { ...contactFormOf(read as ContactRow), ...patch }),
    stored: storedIn("contacts"),
    first: ["notes", "od A", "od C"],
    second: ["city", "Kraków", "Kraków"],
    label: "common.notes",
  },
  {
    name: "stock row",
    make: async (account) => {
      const id = uuidv4();
      await execute("INSERT INTO stock (id, user_id, model_id, quantity, unit_price, shelf_location) VALUES (?, ?, ?, 3, 10, 'A1')",
        [id, account, await insertModel(account, `Model ${id.slice(0, 6)}`)]);
      return id;
    },
    read: async (account, id) => (await listStockRows(account)).find((r) => r.id === id)!,
    save: (account, read, patch) => {
      const row = read as StockRow;
      return updateStockRow(account, row, { unit_price: String(row.unit_price), shelf_location: row.shelf_location ?? "", ...patch });
    },
    stored: storedIn("stock"),
    first: ["unit_price", "12.5", "14"],
    second: ["shelf_location", "B7", "B7"],
    label: "stock.unitPrice",
  },
  {
    name: "model",
    make: (account) => insertModel(account, `Model ${uuidv4().slice(0, 6)}`),
    read: async (account, id) => (await listModels(account)).find((m) => m.id === id)!,
    save: (account, read, patch) => saveModel(account, read as ModelRow, { ...modelFormOf(read as ModelRow), ...patch }),
    stored: storedIn("models"),
    first: ["notes", "od A", "od C"],
    second: ["default_price", "45", 45],
    label: "common.notes",
  },
  {
    name: "filament",
    make: (account) => saveFilament(account, null, { ...NEW_FILAMENT_FORM, name: "Szpula", notes: "pierwotne" }),
    read: async (account, id) => (await getFilament(account, id))!,
    save: (account, read, patch) => saveFilament(account, read as FilamentRow, { ...filamentFormOf(read as FilamentRow), ...patch }),
    stored: storedIn("filaments"),
    first: ["notes", "od A", "od C"],
    second: ["weight_current_g", "640", 640],
    label: "common.notes",
  },
  {
    name: "printer",
    make: (account) => savePrinter(account, null, { ...NEW_PRINTER_FORM, name: "MK4", notes: "pierwotne" }),
    read: async (_account, id) => (await query("SELECT * FROM printers WHERE id = ?", [id]))[0],
    save: async (account, read, patch) =>
      savePrinter(account, read as PrinterRow, { ...printerFormOf(read as PrinterRow, await printerExtras(account, String(read.id))), ...patch }),
    stored: storedIn("printers"),
    first: ["notes", "od A", "od C"],
    second: ["location", "Regał 2", "Regał 2"],
    label: "common.notes",
  },
];

describe.skipIf(!hostAvailable())(`two pages editing one record (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let other: HostClient;
  let account: string;
  beforeAll(async () => {
    host = await startHeadlessHost();
    other = host.connectPage();
    account = await insertUser(`two-pages-${uuidv4()}`);
  }, 60_000);
  afterAll(async () => {
    await auditSettled();
    await host?.stop();
  });

  it.each(editors)("$name: both pages' changes are kept, a change over a colleague's is refused with what is stored", async (editor) => {
    const id = await editor.make(account);
    const readA = await editor.read(account, id);
    const readB = await asPage(other, () => editor.read(account, id));
    const [column, a, c] = editor.first;
    const [otherColumn, otherValue, otherStored] = editor.second;

    await editor.save(account, readA, { [column]: a });
    await asPage(other, () => editor.save(account, readB, { [otherColumn]: otherValue }));
    const both = await editor.stored(id);
    expect(String(both[column])).toBe(a);
    expect(both[otherColumn]).toBe(otherStored);

    // The second page, still on what it read first, changes the field the first page changed.
    const refused = await asPage(other, () => editor.save(account, readB, { [column]: c })).catch((e: unknown) => e);
    expect(refused).toBeInstanceOf(ChangedMeanwhileError);
    expect((refused as ChangedMeanwhileError).columns).toEqual([column]);
    const words = errorText(refused, t);
    expect(words).toContain("common.changedMeanwhile");
    expect(words).toContain(`${editor.label}: ${a}`);
    expect(String((await editor.stored(id))[column])).toBe(a);

    // Read again, the same change goes through.
    const fresh = await asPage(other, () => editor.read(account, id));
    await asPage(other, () => editor.save(account, fresh, { [column]: c }));
    expect(String((await editor.stored(id))[column])).toBe(c);
  });

  it("a save over a record deleted meanwhile is refused, and one that changes nothing writes nothing", async () => {
    const id = await insertOrder(account, { customer_name: "Beta", notes: "x" });
    const read = (await getOrder(account, id))!;
    await saveOrder(account, { editing: read, form: orderForm(read), applyVip: false, vip: { percent: 10 }, canViewScoring: false });
    expect((await getOrder(account, id))!.updated_at).toBe(read.updated_at);
    await asPage(other, () => execute("DELETE FROM orders WHERE id = ?", [id]));
    const refused = await saveOrder(account, { editing: read, form: { ...orderForm(read), notes: "y" }, applyVip: false, vip: { percent: 10 }, canViewScoring: false })
      .catch((e: unknown) => e);
    expect(refused).toBeInstanceOf(RecordGoneError);
    expect((refused as Error).message).toBe("orders.errors.notFound");
  });

  describe("one payment registered from two pages", () => {
    const invoice = async (gross: number) => {
      const id = uuidv4();
      await execute("INSERT INTO documents (id, user_id, doc_type, doc_number, status, total_gross) VALUES (?, ?, 'FV', ?, 'issued', ?)",
        [id, account, `FV/${id.slice(0, 8)}`, gross]);
      return id;
    };
    const paid = async (id: string) => (await query<{ n: number; sum: number }>(
      "SELECT COUNT(*) AS n, COALESCE(SUM(amount), 0) AS sum FROM payments WHERE invoice_id = ?", [id]))[0];

    it("the page that read the open amount before the other paid is refused and told what is open now", async () => {
      const id = await invoice(123);
      const shownA = await getInvoicePaymentPosition(account, id);
      const shownB = await asPage(other, () => getInvoicePaymentPosition(account, id));
      expect([shownA.remaining, shownB.remaining]).toEqual([123, 123]);
      await asPage(other, () => registerPayment(account, id, 123, "cash", "2026-05-10", { paidRead: shownB.totalPaid }));
      const refused = await registerPayment(account, id, 123, "bank_transfer", "2026-05-10", { paidRead: shownA.totalPaid }).catch((e: unknown) => e);
      expect(refused).toBeInstanceOf(PaidMeanwhileError);
      expect((refused as PaidMeanwhileError).position).toMatchObject({ totalPaid: 123, remaining: 0 });
      expect((refused as PaidMeanwhileError).field).toBe("amount");
      expect(await paid(id)).toEqual({ n: 1, sum: 123 });
    });

    it("two saves at once, from two pages that both show the whole amount open, store one payment", async () => {
      const id = await invoice(50);
      const shown = await getInvoicePaymentPosition(account, id);
      const results = await Promise.allSettled([
        registerPayment(account, id, 50, "cash", "2026-05-10", { paidRead: shown.totalPaid }),
        other.invoke("sql|execute", {
          db: DB_URL, values: [uuidv4(), account, id, account, id, account, 0],
          // The statement the other page's save sends, over its own connection.
          query: `INSERT INTO payments (id, user_id, invoice_id, amount, payment_method, payment_date, registered_by, created_at)
                  SELECT ?, ?, ?, 50, 'cash', '2026-05-10', ?, '2026-05-10T10:00:00.000Z'
                   WHERE EXISTS (SELECT 1 FROM documents WHERE id = ? AND user_id = ? AND ROUND(COALESCE(paid_total, 0) * 100) = ?)`,
        }).then((r) => {
          if ((r as { rowsAffected: number }).rowsAffected !== 1) throw new Error("refused");
        }),
      ]);
      expect(results.map((r) => r.status).sort()).toEqual(["fulfilled", "rejected"]);
      expect(await paid(id)).toEqual({ n: 1, sum: 50 });
      // A part payment read as it stands now goes through.
      const position = await getInvoicePaymentPosition(account, id);
      await registerPayment(account, id, 5, "cash", "2026-05-11", { paidRead: position.totalPaid });
      expect(await paid(id)).toEqual({ n: 2, sum: 55 });
    });
  });
});
