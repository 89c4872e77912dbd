import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { query } from "../../shell/data";
import { eventBus, type BusEvent } from "../../shell/notices/eventBus";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertRow, insertUser } from "../../shell/testing/testDb";
import { adjustedPriority } from "./queuePriority";
import { loadQueue, moveQueueItem, recalculateQueueEstimates, resetQueueOrder } from "./queueStore";

const now = new Date("2026-03-02T08:00:00.000Z");

describe("priority by customer tier", () => {
  it.each<[number, string | null, number]>([
    [105, "vip", 115], // 105 + 15 = 120, capped at 115
    [100, "vip", 115],
    [3, "low", 0], // 3 - 5 = -2, raised to 0
    [50.555, "standard", 50.56],
    [50, "gold", 50], // an unknown tier adds nothing
    [50, null, 50],
  ])("%d for a %s customer gives %d", (score, tier, expected) => expect(adjustedPriority(score, tier)).toBe(expected));
});

describe.skipIf(!hostAvailable())(`the print queue over a real database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  beforeAll(async () => {
    host = await startHeadlessHost();
  }, 60_000);
  afterAll(async () => host?.stop());

  async function account(p: string): Promise<string> {
    return insertUser(`queue-${p}`);
  }
  async function row(u: string, id: string, score: number, position: number, job: Record<string, string | number | null> | null) {
    if (job) await insertRow("print_jobs", { id: `${id}-job`, user_id: u, status: "queued", ...job });
    await insertRow("print_queue", { id, user_id: u, print_job_id: job ? `${id}-job` : `${id}-gone`, priority_score: score, position });
  }
  const stored = (u: string) =>
    query<{ id: string; position: number; estimated_start: string; estimated_end: string; is_at_risk: number }>(
      "SELECT id, position, estimated_start, estimated_end, is_at_risk FROM print_queue WHERE user_id = ? ORDER BY id", [u]);

  it("loads names, deadlines and tiers through the job's order, shown by adjusted priority", async () => {
    const u = await account("load");
    await insertRow("models", { id: "ld-m", user_id: u, name: "Vase" });
    // one score per contact and account (the table keeps only the newest)
    for (const [c, tier] of [["ld-c1", "vip"], ["ld-c2", "low"]]) {
      await insertRow("contacts", { id: c, user_id: u, contact_name: c });
      await insertRow("customer_scores", { id: `${c}-score`, contact_id: c, user_id: u, tier });
    }
    await insertRow("orders", { id: "ld-o1", user_id: u, customer_name: "A", contact_id: "ld-c1", due_date: "2026-03-09" });
    await insertRow("orders", { id: "ld-o2", user_id: u, customer_name: "B", contact_id: "ld-c2", due_date: "2026-03-10" });
    await row(u, "ld-a", 100, 0, { model_id: "ld-m", order_id: "ld-o1" }); // vip: 115
    await row(u, "ld-b", 108, 1, { order_id: "ld-o2", deadline: "2026-03-05" }); // low: 103, the job's own deadline first
    await row(u, "ld-c", 110, 2, {}); // standard: 110
    const rows = await loadQueue(u);
    expect(rows.map((r) => [r.id, r.jobName, r.customerTier, r.adjustedPriority, r.deadline, r.displayPosition])).toEqual([
      ["ld-a", "Vase", "vip", 115, "2026-03-09", 1],
      ["ld-c", "ld-c-job", "standard", 110, null, 2],
      ["ld-b", "ld-b-job", "low", 103, "2026-03-05", 3],
    ]);
    expect(await loadQueue(await account("load-empty"))).toEqual([]);
  });

  it("estimates back to back from now, a missing job as 60 minutes, at risk when due before its end", async () => {
    const u = await account("est");
    await row(u, "e1", 90, 0, { duration_minutes: 30, deadline: "2026-03-02T08:20:00.000Z" });
    await row(u, "e2", 80, 0, { duration_minutes: 60 });
    await row(u, "e3", 80, 1, { duration_minutes: 90, deadline: "2026-03-02" }); // due at the end of the local day: in time
    await recalculateQueueEstimates(u, now);
    const t = (h: string) => `2026-03-02T${h}:00.000Z`;
    // 30, 60 and 90 minutes from 08:00: the last ends 180 minutes later, at 11:00
    expect(await stored(u)).toEqual([
      { id: "e1", position: 0, estimated_start: t("08:00"), estimated_end: t("08:30"), is_at_risk: 1 },
      { id: "e2", position: 0, estimated_start: t("08:30"), estimated_end: t("09:30"), is_at_risk: 0 },
      { id: "e3", position: 1, estimated_start: t("09:30"), estimated_end: t("11:00"), is_at_risk: 0 },
    ]);
    const v = await account("est-gone");
    await row(v, "g1", 50, 0, null);
    await recalculateQueueEstimates(v, now);
    expect((await stored(v))[0].estimated_end).toBe(t("09:00"));
  });

  it("moves a row from 5 to 2 and back, shifting the rows between, and resets the order", async () => {
    const u = await account("move");
    for (let i = 1; i <= 6; i++) await row(u, `m${i}`, 10 * i, i, { duration_minutes: 10 });
    const positions = async () => Object.fromEntries((await stored(u)).map((r) => [r.id, r.position]));
    expect(await moveQueueItem(u, "m5", 2, now)).toBe(true);
    expect(await positions()).toEqual({ m1: 1, m2: 3, m3: 4, m4: 5, m5: 2, m6: 6 });
    expect(await moveQueueItem(u, "m5", 5, now)).toBe(true);
    expect(await positions()).toEqual({ m1: 1, m2: 2, m3: 3, m4: 4, m5: 5, m6: 6 });
    expect(await moveQueueItem(u, "m5", 5, now)).toBe(false);
    const other = await account("move-other");
    expect(await moveQueueItem(other, "m5", 1, now)).toBe(false);
    await expect(moveQueueItem(u, "m5", -1, now)).rejects.toThrow("Not a queue position");
    expect(await positions()).toEqual({ m1: 1, m2: 2, m3: 3, m4: 4, m5: 5, m6: 6 });
    // the move recalculated: m6 (score 60) first from 08:00
    expect((await stored(u)).find((r) => r.id === "m6")?.estimated_start).toBe("2026-03-02T08:00:00.000Z");
    await resetQueueOrder(u, now);
    expect(await positions()).toEqual({ m6: 0, m5: 1, m4: 2, m3: 3, m2: 4, m1: 5 });
  });

  it("refuses moves and resets to an account with only the view level", async () => {
    const viewer = await insertUser("queue-viewer", "viewer");
    await row(viewer, "v1", 10, 0, { duration_minutes: 10 });
    await row(viewer, "v2", 20, 1, { duration_minutes: 10 });
    await expect(moveQueueItem(viewer, "v2", 0, now)).rejects.toThrow("common.notAllowed");
    await expect(resetQueueOrder(viewer, now)).rejects.toThrow("common.notAllowed");
    expect((await stored(viewer)).map((r) => r.position)).toEqual([0, 1]);
  });

  it("announces each low filament once per recalculation, never at threshold 0 nor another account's", async () => {
    const u = await account("stock");
    const o = await account("stock-other");
    await insertRow("filaments", { id: "s-low", user_id: u, name: "PLA", weight_current_g: 80, low_stock_threshold_g: 100 });
    await insertRow("filaments", { id: "s-edge", user_id: u, name: "PETG", weight_current_g: 100, low_stock_threshold_g: 100 });
    await insertRow("filaments", { id: "s-zero", user_id: u, name: "ABS", weight_current_g: 0, low_stock_threshold_g: 0 });
    await insertRow("filaments", { id: "s-fine", user_id: u, name: "TPU", weight_current_g: 500, low_stock_threshold_g: 100 });
    await insertRow("filaments", { id: "s-foreign", user_id: o, name: "PLA", weight_current_g: 1, low_stock_threshold_g: 100 });
    const heard: BusEvent[] = [];
    const stop = eventBus.on("stock_low", (e) => heard.push(e));
    try {
      await recalculateQueueEstimates(u, now);
      await recalculateQueueEstimates(u, now);
    } finally {
      stop();
    }
    const once = [
      { type: "stock_low", itemId: "s-low", currentQty: 80, threshold: 100 },
      { type: "stock_low", itemId: "s-edge", currentQty: 100, threshold: 100 },
    ];
    expect(heard).toEqual([...once, ...once]);
  });
});
