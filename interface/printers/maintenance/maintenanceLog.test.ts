// The service book in a real database: saving with its checks, the account's
// entries only, and the overdue rule on the local calendar day.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { auditSettled } from "../../shell/audit";
import { execute, query } from "../../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { insertPrinter } from "../testing/fleetFixture";
import { deleteMaintenance, isOverdue, listMaintenance, maintenanceFormOf, newMaintenanceForm, saveMaintenance, searchMaintenance } from "./maintenanceLog";

describe("overdue entries", () => {
  // 15 December 2026, 00:30 local time: the local calendar day is what counts.
  const now = new Date(2026, 11, 15, 0, 30);
  it.each([
    [null, false],
    ["2026-12-14", true],
    ["2026-12-15", true],
    ["2026-12-16", false],
  ])("due %s is overdue: %s", (due, overdue) => expect(isOverdue({ next_due_at: due }, now)).toBe(overdue));
  it("defaults the form to today's local date", () => expect(newMaintenanceForm(now).performed_at).toBe("2026-12-15"));
});

describe.skipIf(!hostAvailable())(`service book (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let user: string;
  let printer: string;
  beforeAll(async () => {
    host = await startHeadlessHost();
  });
  afterAll(async () => {
    await auditSettled();
    await host?.stop();
  });
  beforeEach(async () => {
    user = await insertUser(`u${Math.random().toString(36).slice(2, 10)}`);
    printer = await insertPrinter(user, { name: "MK4 Biuro" });
  });

  it("saves an entry, edits it with its changed fields audited, clears the due date, and deletes it", async () => {
    const form = { ...newMaintenanceForm(), printer_id: printer, title: " Wymiana dyszy ", cost: "49,90", next_due_at: "2026-01-01", parts_used: "dysza 0.4" };
    const id = await saveMaintenance(user, null, form);
    let [entry] = await listMaintenance(user);
    expect(entry).toMatchObject({ id, printer_name: "MK4 Biuro", title: "Wymiana dyszy", cost: 49.9, next_due_at: "2026-01-01", description: null, type: "preventive" });
    await saveMaintenance(user, entry, { ...maintenanceFormOf(entry), next_due_at: "", type: "repair" });
    [entry] = await listMaintenance(user);
    expect(entry).toMatchObject({ next_due_at: null, type: "repair" });
    await auditSettled();
    const audit = await query<{ operation: string; changed_fields: string | null }>("SELECT operation, changed_fields FROM audit_log WHERE record_id = ? ORDER BY rowid", [id]);
    expect(audit.map((a) => a.operation)).toEqual(["create", "update"]);
    expect(JSON.parse(String(audit[1].changed_fields)).map((f: { field: string }) => f.field).sort()).toEqual(["next_due_at", "type"]);
    expect(searchMaintenance([entry], "mk4")).toHaveLength(1);
    expect(searchMaintenance([entry], "repair")).toHaveLength(1);
    expect(searchMaintenance([entry], "kalibracja")).toHaveLength(0);
    await deleteMaintenance(user, id);
    expect(await listMaintenance(user)).toEqual([]);
  });

  it("refuses a missing printer, a blank title, a bad number or another account's printer, storing nothing", async () => {
    const other = await insertUser(`o${Math.random().toString(36).slice(2, 10)}`);
    const theirs = await insertPrinter(other);
    const base = { ...newMaintenanceForm(), printer_id: printer, title: "Smarowanie" };
    const refusals: [typeof base, string, string][] = [
      [{ ...base, printer_id: "" }, "printer_id", "printerRequired"],
      [{ ...base, title: "  " }, "title", "titleRequired"],
      [{ ...base, cost: "dużo" }, "cost", "numberInvalid"],
      [{ ...base, duration_minutes: "-5" }, "duration_minutes", "numberInvalid"],
      [{ ...base, next_due_at: "jutro" }, "next_due_at", "dateInvalid"],
      [{ ...base, printer_id: theirs }, "printer_id", "printerRequired"],
    ];
    for (const [form, field, reason] of refusals) {
      await expect(saveMaintenance(user, null, form)).rejects.toMatchObject({ field, message: `maintenance.errors.${reason}` });
    }
    expect(await listMaintenance(user)).toEqual([]);
    const id = await saveMaintenance(user, null, base);
    await expect(deleteMaintenance(other, id)).rejects.toThrow(/not found/);
    expect(await listMaintenance(other)).toEqual([]);
  });

  it("keeps a stored type or status outside the offered ones choosable for that entry only", async () => {
    await execute(
      `INSERT INTO maintenance_log (id, user_id, printer_id, type, title, performed_at, status) VALUES
         ('m-insp', ?, ?, 'inspection', 'Przeglad hotendu', '2026-12-01', 'deferred')`,
      [user, printer],
    );
    const [stored] = await listMaintenance(user);
    await saveMaintenance(user, stored, { ...maintenanceFormOf(stored), title: "Przegląd hotendu po 500h" });
    expect(await listMaintenance(user)).toMatchObject([{ id: "m-insp", type: "inspection", status: "deferred", title: "Przegląd hotendu po 500h" }]);
    const fresh = { ...newMaintenanceForm(), printer_id: printer, title: "Nowy" };
    for (const [form, field] of [[{ ...fresh, type: "inspection" }, "type"], [{ ...fresh, status: "deferred" }, "status"]] as const) {
      await expect(saveMaintenance(user, null, form)).rejects.toMatchObject({ field, message: "maintenance.errors.choiceUnknown" });
    }
    expect(await listMaintenance(user)).toHaveLength(1);
  });
});
