// The register's writes in a real database: the edit with its endpoint and
// AutoPrint configuration, refusals that change nothing, account scoping, and
// pictures from a file or a loopback address, a 6 MB one refused.
import { mkdirSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { execute, query } from "../../shell/data/db";
import { auditSettled } from "../../shell/audit";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { startRecordingPeer, type RecordingPeer } from "../../shell/testing/recordingPeer.mjs";
import { insertUser } from "../../shell/testing/testDb";
import { insertEndpoint } from "../testing/fleetFixture";
import { pictureFromFile, pictureFromUrl, pictureSource } from "./printerPictures";
import { deletePrinter, listEndpointSummaries, listPrinters, NEW_PRINTER_FORM, printerExtras, printerFormOf, savePrinter, type PrinterRow } from "./printersQueries";

const PNG = Buffer.from("89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c4890000000d49444154789c6360000002000154a24f5d0000000049454e44ae426082", "hex");

describe.skipIf(!hostAvailable())(`printers register (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let peer: RecordingPeer;
  let user: string;
  const one = async (id: string) => (await listPrinters(user)).find((p) => p.id === id) as PrinterRow;

  beforeAll(async () => {
    host = await startHeadlessHost();
    peer = await startRecordingPeer({
      answers: {
        "GET /small.png": { body: PNG, headers: { "content-type": "image/png" } },
        "GET /huge.png": { body: Buffer.alloc(6 * 1024 * 1024, 7), headers: { "content-type": "image/png" } },
        "GET /photo": { body: PNG },
      },
    });
  });
  afterAll(async () => {
    await auditSettled();
    await peer?.close();
    await host?.stop();
  });
  beforeEach(async () => {
    user = await insertUser(`u${Math.random().toString(36).slice(2, 10)}`);
  });

  it("adds a printer, then edits it with its endpoint's slicer and clear-bed G-code, auditing the changed fields", async () => {
    const id = await savePrinter(user, null, { ...NEW_PRINTER_FORM, name: " Voron ", brand: "Voron", expected_lifetime_h: "-50", purchase_price: "1999,99" });
    const created = await one(id);
    expect(created).toMatchObject({ name: "Voron", brand: "Voron", model: null, power_w: 250, expected_lifetime_h: 0, purchase_price: 1999.99, status: "free" });
    await insertEndpoint(user, id, { firmware: "klipper", host: "192.168.1.9" });
    const form = printerFormOf(created, await printerExtras(user, id));
    await savePrinter(user, created, { ...form, model: "2.4", power_w: "350", default_slicer: "orcaslicer", clear_bed_gcode: "G28\nM140 S0", expected_lifetime_h: "" });
    const edited = await one(id);
    expect(edited).toMatchObject({ model: "2.4", power_w: 350, expected_lifetime_h: null });
    expect(await printerExtras(user, id)).toEqual({ defaultSlicer: "orcaslicer", clearBedGcode: "G28\nM140 S0" });
    const [config] = await query<Record<string, unknown>>("SELECT enabled, max_consecutive_prints, cooldown_minutes, safety_max_hours_per_day FROM autoprint_config WHERE printer_id = ?", [id]);
    expect(config).toEqual({ enabled: 0, max_consecutive_prints: 10, cooldown_minutes: 5, safety_max_hours_per_day: 20 });
    await auditSettled();
    const audit = await query<{ operation: string; changed_fields: string | null }>("SELECT operation, changed_fields FROM audit_log WHERE record_id = ? ORDER BY rowid", [id]);
    expect(audit.map((a) => a.operation)).toEqual(["create", "update"]);
    expect(JSON.parse(String(audit[1].changed_fields)).map((f: { field: string }) => f.field).sort()).toEqual(["model", "power_w"]);
  });

  it("stores the clear-bed G-code typed for a new printer with it; an edit replaces only the G-code of a stored configuration", async () => {
    const pei = "M140 S0\nM109 R25\nG28\nG1 X0 Y220 F3000\nG1 Z5\n; push off";
    const id = await savePrinter(user, null, { ...NEW_PRINTER_FORM, name: "PEI", clear_bed_gcode: pei });
    expect(await printerExtras(user, id)).toEqual({ defaultSlicer: "", clearBedGcode: pei });
    const blank = await savePrinter(user, null, { ...NEW_PRINTER_FORM, name: "Bez G-code", clear_bed_gcode: "  " });
    expect(await query("SELECT printer_id FROM autoprint_config WHERE printer_id = ?", [blank])).toEqual([]);

    await execute("UPDATE autoprint_config SET enabled = 1, max_consecutive_prints = 3, power_on_time = '07:00' WHERE printer_id = ?", [id]);
    const row = await one(id);
    await savePrinter(user, row, { ...printerFormOf(row, await printerExtras(user, id)), clear_bed_gcode: "G28" });
    const [config] = await query<Record<string, unknown>>("SELECT enabled, max_consecutive_prints, power_on_time, clear_bed_gcode FROM autoprint_config WHERE printer_id = ?", [id]);
    expect(config).toEqual({ enabled: 1, max_consecutive_prints: 3, power_on_time: "07:00", clear_bed_gcode: "G28" });
  });

  it("refuses a blank name or a power that is not a number and changes nothing; another account cannot edit or delete", async () => {
    const id = await savePrinter(user, null, { ...NEW_PRINTER_FORM, name: "MK4" });
    const row = await one(id);
    await expect(savePrinter(user, null, { ...NEW_PRINTER_FORM, name: "  " })).rejects.toThrow(expect.objectContaining({ field: "name", message: "printers.errors.nameRequired" }));
    await expect(savePrinter(user, row, { ...printerFormOf(row, { defaultSlicer: "", clearBedGcode: "" }), power_w: "dużo" })).rejects.toThrow(expect.objectContaining({ field: "power_w" }));
    expect(await one(id)).toEqual(row);
    expect(await listPrinters(user)).toHaveLength(1);
    const other = await insertUser(`o${Math.random().toString(36).slice(2, 10)}`);
    await expect(savePrinter(other, row, { ...printerFormOf(row, { defaultSlicer: "", clearBedGcode: "" }), name: "stolen" })).rejects.toThrow(/not found/);
    await expect(deletePrinter(other, id)).rejects.toThrow(/not found/);
    expect((await one(id)).name).toBe("MK4");
    await deletePrinter(user, id);
    expect(await listPrinters(user)).toEqual([]);
  });

  it("refuses a default slicer where no endpoint keeps it, for a new or a manual printer, changing nothing", async () => {
    await expect(savePrinter(user, null, { ...NEW_PRINTER_FORM, name: "Ręczna", default_slicer: "prusaslicer" })).rejects.toThrow(
      expect.objectContaining({ field: "default_slicer", message: "printers.errors.slicerNeedsConnection" }),
    );
    expect(await listPrinters(user)).toEqual([]);
    const id = await savePrinter(user, null, { ...NEW_PRINTER_FORM, name: "Ręczna" });
    const row = await one(id);
    const form = printerFormOf(row, await printerExtras(user, id));
    await expect(savePrinter(user, row, { ...form, model: "MK3", default_slicer: "prusaslicer" })).rejects.toThrow(
      expect.objectContaining({ field: "default_slicer" }),
    );
    expect(await one(id)).toEqual(row);
    await savePrinter(user, row, { ...form, model: "MK3" });
    expect((await one(id)).model).toBe("MK3");
  });

  it("summarises each printer's first endpoint with its cloud platform", async () => {
    const id = await savePrinter(user, null, { ...NEW_PRINTER_FORM, name: "X1" });
    await insertEndpoint(user, id, { firmware: "bambu", host: "10.0.0.5", created_at: "2026-01-02 00:00:00" });
    await insertEndpoint(user, id, { firmware: "octoprint", host: "octo.local", created_at: "2026-01-01 00:00:00", obico_printer_id: "7" });
    expect((await listEndpointSummaries(user)).get(id)).toEqual({ printer_id: id, cloud_account_id: null, host: "octo.local", platform: null, obico_printer_id: "7" });
  });

  it("stores pictures from a file or an http(s) address and refuses bad ones, leaving the stored picture as it was", async () => {
    const id = await savePrinter(user, null, { ...NEW_PRINTER_FORM, name: "Pictured" });
    const folder = join(host.appData, "incoming");
    mkdirSync(folder, { recursive: true });
    writeFileSync(join(folder, "ok.PNG"), PNG);
    writeFileSync(join(folder, "big.png"), Buffer.alloc(6 * 1024 * 1024, 1));
    writeFileSync(join(folder, "doc.gif"), PNG);
    const stored = await pictureFromFile(user, id, join(folder, "ok.PNG"));
    expect(stored).toBe(join(host.appData, "printer-images", `${id}.png`));
    expect((await one(id)).image_path).toBe(stored);
    expect(await pictureSource(stored)).toBe(`data:image/png;base64,${PNG.toString("base64")}`);

    const refusals: [() => Promise<unknown>, string | RegExp][] = [
      [() => pictureFromFile(user, id, join(folder, "big.png")), "Image too large: 6.0 MB (max 5 MB)"],
      [() => pictureFromFile(user, id, join(folder, "doc.gif")), "Invalid image format: .gif. Allowed: jpg, jpeg, png, webp"],
      [() => pictureFromUrl(user, id, `${peer.origin}/huge.png`), /^Image too large: .* MB \(max 5 MB\)$/],
      [() => pictureFromUrl(user, id, `${peer.origin}/missing.png`), "Failed to download image: HTTP 404"],
      [() => pictureFromUrl(user, id, "file:///etc/passwd"), "Only http and https addresses can be downloaded"],
    ];
    for (const [attempt, message] of refusals) {
      await expect(attempt()).rejects.toThrow(message);
      expect((await one(id)).image_path).toBe(stored);
    }
    const downloaded = await pictureFromUrl(user, id, `${peer.origin}/photo`);
    expect(downloaded).toBe(join(host.appData, "printer-images", `${id}.jpg`));
    expect(await pictureFromUrl(user, id, `${peer.origin}/small.png?v=2`)).toBe(stored);
  });
});
