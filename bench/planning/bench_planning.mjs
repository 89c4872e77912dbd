// Times the planning pages' heavy calls: an optimisation run over 10,000
// orders, 100,000 print jobs and 100 printers (snapshot, plan and cost apart);
// a month of the Gantt chart over 100,000 scheduled rows; the recalculation of
// 10,000 queue rows with its statement count; and the plate packers over 1,000
// items. The packers run in memory; the rest against a real headless host.
import { createRequire } from "node:module";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { timed } from "./benchTiming.mjs";

const ui = resolve(dirname(fileURLToPath(import.meta.url)), "../../interface");
const require = createRequire(resolve(ui, "package.json"));
const { createServer } = require("vite");

const ORDERS = Number(process.env.OPT_ORDERS || 10_000);
const JOBS = Number(process.env.OPT_JOBS || 100_000);
const PRINTERS = Number(process.env.OPT_PRINTERS || 100);
const SCHEDULED = Number(process.env.GANTT_ROWS || 100_000);
const QUEUE = Number(process.env.QUEUE_ROWS || 10_000);
const ITEMS = Number(process.env.PACK_ITEMS || 1_000);
const now = new Date("2026-03-02T08:00:00.000Z");

let seed = 7;
const rand = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
const pick = (list) => list[Math.floor(rand() * list.length)];

function insertStatements(table, columns, rows, user) {
  const statements = [];
  for (let i = 0; i < rows.length; i += 400) {
    const chunk = rows.slice(i, i + 400);
    statements.push({
      sql: `INSERT INTO ${table} (${columns.join(", ")}) VALUES ${chunk.map(() => `(${columns.map(() => "?").join(", ")})`).join(", ")}`,
      params: chunk.flatMap((r) => columns.map((c) => (c === "user_id" ? user : r[c] ?? null))),
    });
  }
  return statements;
}

const server = await createServer({ root: ui, logLevel: "error", server: { middlewareMode: true, hmr: false, ws: false } });
try {
  const load = (path) => server.ssrLoadModule(path);
  const { packBatch } = await load("/planning/batches/packBatch.ts");
  const { layoutOnPlate, nestOnPlates } = await load("/planning/batches/plateLayout.ts");
  const { suggestPlateBatches } = await load("/planning/queue/plateSuggestions.ts");

  console.log(`plate packers: ${ITEMS} items`);
  const boxes = Array.from({ length: ITEMS }, (_, i) => ({ x: 10 + Math.floor(rand() * 120), y: 10 + Math.floor(rand() * 120), z: 5 + Math.floor(rand() * 100), i }));
  await timed("packBatch (one bed, 4 layers)", 5, () => packBatch(boxes.map((b) => ({
    print_job_id: `j${b.i}`, model_name: "m", bbox_x_mm: b.x, bbox_y_mm: b.y, bbox_z_mm: b.z, quantity: 1, rotation_allowed: true, priority: 0,
  })), 256, 256, { margin_mm: 5, allow_rotation: true, max_layers: 4, sort_strategy: "height_desc" }));
  await timed("layoutOnPlate (one plate)", 5, () => layoutOnPlate(boxes.map((b) => ({
    id: `j${b.i}`, print_job_id: `j${b.i}`, model_name: "m", width_mm: b.x, depth_mm: b.y, height_mm: b.z, quantity: 1, filament_id: null, color: null,
  })), 256, 256));
  const nest = await timed("nestOnPlates (up to 10 plates)", 5, () => nestOnPlates(boxes.map((b) => ({ id: `j${b.i}`, width: b.x, depth: b.y })), { width: 256, depth: 256 }));
  console.log(`    ${nest.placements.length} placed on ${nest.plateCount} plates`);
  const plates = await timed("suggestPlateBatches (first fit)", 3, () => suggestPlateBatches(boxes.map((b) => ({ model: `m${b.i % 50}`, x: b.x, y: b.y, z: b.z, quantity: 1 })), { x: 256, y: 256, z: 256 }));
  console.log(`    ${plates.length} plates suggested`);

  const { hostAvailable, quorvaneBinary, startHeadlessHost } = await load("/shell/testing/headlessHost.ts");
  if (!hostAvailable()) {
    console.log(`database parts: skipped (no binary at ${quorvaneBinary()})`);
  } else {
    const host = await startHeadlessHost();
    try {
      const { execute, transaction } = await load("/shell/data/db.ts");
      const { insertUser } = await load("/shell/testing/testDb.ts");
      const { loadPlanningSnapshot, planFromSnapshot } = await load("/planning/scheduleStore.ts");
      const { evaluateCost, runOptimization, costSettingsFrom } = await load("/planning/agents/index.ts");
      const { loadScheduledJobs } = await load("/planning/schedule/schedulerStore.ts");
      const { recalculateQueueEstimates } = await load("/planning/queue/queueStore.ts");
      const user = await insertUser("bench-planning");
      const printers = Array.from({ length: PRINTERS }, (_, i) => ({ id: `p${i}`, name: `Printer ${i}`, status: i % 20 === 0 ? "offline" : "idle", power_w: 200 + (i % 4) * 50 }));
      const filaments = ["PLA", "PETG", "ABS"].flatMap((m) => ["Black", "White", "Red"].map((c) => ({ id: `f-${m}-${c}`, name: `${m} ${c}`, material: m, color: c })));
      const models = Array.from({ length: 500 }, (_, i) => ({ id: `m${i}`, name: `Model ${i}` }));
      const jobs = Array.from({ length: JOBS }, (_, i) => ({
        id: `j${i}`, printer_id: pick(printers).id, model_id: pick(models).id, filament_id: pick(filaments).id, status: i < QUEUE ? "queued" : "finished",
        duration_minutes: 20 + Math.floor(rand() * 300), filament_used_g: 5 + Math.floor(rand() * 200), quantity: 1,
        started_at: new Date(now.getTime() - (JOBS - i) * 60_000).toISOString(),
      }));
      const orders = Array.from({ length: ORDERS }, (_, i) => ({ id: `o${i}`, model_id: pick(models).id, quantity: 1 + Math.floor(rand() * 4), status: "planned", priority: pick(["low", "normal", "high", "urgent"]) }));
      const monthStart = new Date(2026, 2, 1);
      const scheduled = Array.from({ length: SCHEDULED }, (_, i) => {
        // a year of slots; a month holds about a twelfth of them
        const start = new Date(monthStart.getTime() + Math.floor(rand() * 365 * 24 * 60) * 60_000 - 180 * 24 * 3_600_000);
        return { id: `s${i}`, print_job_id: jobs[i % JOBS].id, printer_id: pick(printers).id, start_time: start.toISOString(), end_time: new Date(start.getTime() + 90 * 60_000).toISOString() };
      });
      const queue = jobs.slice(0, QUEUE).map((j, i) => ({ id: `q${i}`, print_job_id: j.id, priority_score: Math.floor(rand() * 100), position: i }));
      const t0 = Date.now();
      await transaction([
        ...insertStatements("printers", ["id", "user_id", "name", "status", "power_w"], printers, user),
        ...insertStatements("filaments", ["id", "user_id", "name", "material", "color"], filaments, user),
        ...insertStatements("models", ["id", "user_id", "name"], models, user),
        ...insertStatements("print_jobs", ["id", "user_id", "printer_id", "model_id", "filament_id", "status", "duration_minutes", "filament_used_g", "quantity", "started_at"], jobs, user),
        ...insertStatements("production_orders", ["id", "user_id", "model_id", "quantity", "status", "priority"], orders, user),
        ...insertStatements("scheduled_jobs", ["id", "user_id", "print_job_id", "printer_id", "start_time", "end_time"], scheduled, user),
        ...insertStatements("print_queue", ["id", "user_id", "print_job_id", "priority_score", "position"], queue, user),
      ]);
      await execute("ANALYZE");
      console.log(`database seeded in ${Date.now() - t0} ms (${quorvaneBinary()})`);

      console.log(`optimisation run: ${ORDERS} orders, ${JOBS} print jobs, ${PRINTERS} printers`);
      const snapshot = await timed("snapshot (account-scoped reads)", 3, () => loadPlanningSnapshot(user));
      const planned = await timed("plan (jobs, profiles, batches, schedule)", 3, () => planFromSnapshot(snapshot, now));
      await timed("cost (plan against the naive plan)", 3, () => evaluateCost(planned.plan, planned.jobs, planned.printers, costSettingsFrom(snapshot.rates)));
      const run = await timed("whole runOptimization (recorded)", 2, () => runOptimization({ mode: "balanced", scope: "all_pending", timeHorizonDays: 7, allowPrinterReassignment: true, useLlmForTradeoffs: false }, user, { now }));
      console.log(`    ${run.schedule.assignments.length} assignments, ${run.recommendations.length} recommendations`);

      console.log(`Gantt: a month over ${SCHEDULED} scheduled rows`);
      const month = await timed("loadScheduledJobs (March)", 5, () => loadScheduledJobs(user, monthStart, new Date(2026, 3, 1)));
      console.log(`    ${month.length} rows in the month`);

      console.log(`queue: recalculation of ${QUEUE} rows`);
      const statements = await timed("recalculateQueueEstimates", 3, () => recalculateQueueEstimates(user, now));
      console.log(`    ${statements} UPDATE statements in one transaction (plus one read and the stock check)`);
    } finally {
      await host.stop();
    }
  }
} finally {
  await server.close();
}
