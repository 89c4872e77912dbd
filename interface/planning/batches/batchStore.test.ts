import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execute } from "../../shell/data";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { countRows, insertRow, insertUser } from "../../shell/testing/testDb";
import { cancelBatch, completeBatch, createBatch, getBatch, listBatches, startBatch } from "./batchStore";
import type { NestingItem } from "./nestingTypes";

const item = (id: string, x: number, y: number, material = "PLA", color: string | null = "Black"): NestingItem => ({
  print_job_id: id, model_name: id, bbox_x_mm: x, bbox_y_mm: y, bbox_z_mm: 20, quantity: 1, rotation_allowed: false, priority: 0, material, color,
});

describe.skipIf(!hostAvailable())(`batches over a real database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let user: string;
  let other: string;
  beforeAll(async () => {
    host = await startHeadlessHost();
    user = await insertUser("batch-a");
    other = await insertUser("batch-b");
    await insertRow("printers", { id: "bp1", user_id: user, name: "Alpha", bed_size_x: 220, bed_size_y: 220 });
    await insertRow("printers", { id: "bp-other", user_id: other, name: "Other" });
    await insertRow("models", { id: "bm1", user_id: user, name: "Gridfinity Bin 2x3" });
    await insertRow("print_jobs", { id: "j-done", user_id: user, status: "finished", model_id: "bm1" });
    for (const id of ["j1", "j2", "j3", "j4", "j5"]) await insertRow("print_jobs", { id, user_id: user, status: "queued" });
    await insertRow("print_jobs", { id: "j-other", user_id: other, status: "queued" });
  }, 60_000);
  afterAll(async () => host?.stop());

  it("links every job given, counts only placed units in its notes, and runs through its statuses", async () => {
    // PLA/Black: 100 and 100 side by side (105 + 105 <= 220); 300 mm does not fit; PETG/no colour: 100 fits, 250 does not
    const items = [item("j1", 100, 100), item("j2", 100, 100), item("j3", 300, 50), item("j4", 100, 100, "PETG", null), item("j5", 250, 250, "PETG", null)];
    const id = await createBatch(user, items, "bp1", new Date("2026-03-02T08:00:00.000Z"));
    const batch = await getBatch(user, id);
    expect(batch).toMatchObject({ status: "pending", printer_id: "bp1", notes: "placements:3,groups:2", created_at: "2026-03-02T08:00:00.000Z" });
    expect(batch?.jobs.map((j) => j.print_job_id)).toEqual(["j1", "j2", "j3", "j4", "j5"]);
    expect((await listBatches(user)).find((b) => b.id === id)).toMatchObject({ job_count: 5, printer_id: "bp1" });
    expect(await getBatch(other, id)).toBeNull();

    await expect(completeBatch(user, id)).rejects.toThrow("Cannot complete batch in status 'pending' (expected 'printing')");
    await expect(startBatch(other, id)).rejects.toThrow(`Batch ${id} not found`);
    await startBatch(user, id);
    expect((await getBatch(user, id))?.started_at).toMatch(/^\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}$/);
    await completeBatch(user, id);
    await expect(startBatch(user, id)).rejects.toThrow("Cannot start batch in status 'completed' (expected 'pending')");
    await expect(cancelBatch(user, id)).rejects.toThrow("Cannot cancel batch in status 'completed' (expected 'pending' or 'printing')");
    expect((await getBatch(user, id))?.status).toBe("completed");
  });

  it("names each job of its detail by the job's model, also a job no longer queued; a job without a model has no name", async () => {
    const id = await createBatch(user, [item("j-done", 10, 10), item("j1", 10, 10)], "bp1");
    expect((await getBatch(user, id))?.jobs.map((j) => [j.print_job_id, j.model_name])).toEqual([["j-done", "Gridfinity Bin 2x3"], ["j1", null]]);
  });

  it("cancels pending and printing batches", async () => {
    for (const startFirst of [false, true]) {
      const id = await createBatch(user, [item("j1", 10, 10)], "bp1");
      if (startFirst) await startBatch(user, id);
      await cancelBatch(user, id);
      expect((await getBatch(user, id))?.status).toBe("cancelled");
    }
  });

  it.each<[string, () => Promise<string>, string]>([
    ["no account", () => createBatch("", [item("j1", 10, 10)], "bp1"), "userId is required"],
    ["no jobs", () => createBatch("x", [], "bp1"), "At least one job is required"],
    ["no printer", () => createBatch("x", [item("j1", 10, 10)], ""), "printerId is required"],
    ["another account's printer", () => createBatch(user, [item("j1", 10, 10)], "bp-other"), "Printer bp-other not found"],
    ["another account's job", () => createBatch(user, [item("j1", 10, 10), item("j-other", 10, 10)], "bp1"), "Print job j-other not found"],
  ])("refuses %s and stores nothing", async (_label, run, message) => {
    const before = await countRows("batch_prints");
    await expect(run()).rejects.toThrow(message);
    expect(await countRows("batch_prints")).toBe(before);
  });

  it("refuses creating and moving batches to an account with only the view level", async () => {
    const viewer = await insertUser("batch-viewer", "viewer");
    await insertRow("printers", { id: "bp-v", user_id: viewer, name: "V" });
    await insertRow("print_jobs", { id: "j-v", user_id: viewer, status: "queued" });
    await expect(createBatch(viewer, [item("j-v", 10, 10)], "bp-v")).rejects.toThrow("common.notAllowed");
    const id = await createBatch(user, [item("j1", 10, 10)], "bp1");
    await expect(startBatch(viewer, id)).rejects.toThrow("common.notAllowed");
    expect((await getBatch(user, id))?.status).toBe("pending");
    expect(await countRows("batch_prints", "user_id = ?", [viewer])).toBe(0);
  });

  it("a link that fails leaves no batch and no link behind", async () => {
    const tables = ["batch_prints", "batch_print_printers", "batch_print_jobs"];
    const before = await Promise.all(tables.map((t) => countRows(t)));
    // the database refuses the second job link, after the batch and its printer link were written
    await insertRow("print_jobs", { id: "j-boom", user_id: user, status: "queued" });
    await execute(`CREATE TRIGGER refuse_link BEFORE INSERT ON batch_print_jobs WHEN NEW.print_job_id = 'j-boom'
                   BEGIN SELECT RAISE(ABORT, 'link refused'); END`);
    try {
      await expect(createBatch(user, [item("j1", 10, 10), item("j-boom", 10, 10)], "bp1")).rejects.toThrow("link refused");
    } finally {
      await execute("DROP TRIGGER refuse_link");
    }
    expect(await Promise.all(tables.map((t) => countRows(t)))).toEqual(before);
  });
});
