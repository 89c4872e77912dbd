// Times the scheduling agent with 10,000 pending jobs on 100 printers: the pure
// planning steps (batching, placement, the whole rows-to-plan step), and when a
// quorvane binary is there, the whole call against a real database.
import { existsSync } from "node:fs";
import { createRequire } from "node:module";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { timed } from "./benchTiming.mjs";

const ui = resolve(dirname(fileURLToPath(import.meta.url)), "../../interface");
const require = createRequire(resolve(ui, "package.json"));
const { createServer } = require("vite");

const JOBS = Number(process.env.PLAN_JOBS || 10_000);
const PRINTERS = Number(process.env.PLAN_PRINTERS || 100);
const MODELS = 500;
const HISTORY = 20_000;
const RUNS = Number(process.env.PLAN_RUNS || 5);
const now = new Date("2026-03-02T08:00:00.000Z");

// Deterministic pseudo-random numbers, so runs compare.
let seed = 42;
const rand = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
const pick = (list) => list[Math.floor(rand() * list.length)];

const filaments = [
  ...["Black", "White", "Red", "Blue", "Grey"].map((c) => ["PLA", c]),
  ["PETG", "Black"], ["PETG", "White"], ["ABS", "Black"], ["ASA", "Grey"], ["TPU", "Black"],
].map(([material, color], i) => ({ id: `fil-${i}`, material, color }));

function snapshotRows() {
  const printers = Array.from({ length: PRINTERS }, (_, i) => ({
    id: `prn-${String(i).padStart(3, "0")}`, name: `Printer ${i}`, status: i % 25 === 0 ? "maintenance" : "free",
    power_w: 150 + (i % 5) * 50, build_volume: "256x256x256", nozzle_diameter_mm: 0.4, total_print_hours: i * 10,
  }));
  const models = Array.from({ length: MODELS }, (_, i) => ({ id: `mdl-${i}`, name: `Model ${i}`, filament: pick(filaments), unit: 20 + Math.floor(rand() * 180) }));
  const jobs = Array.from({ length: HISTORY }, (_, i) => {
    const m = pick(models);
    const q = 1 + Math.floor(rand() * 4);
    return {
      id: `job-${i}`, printer_id: pick(printers).id, model_id: m.id, filament_id: m.filament.id,
      status: rand() < 0.9 ? "finished" : "queued", failed: rand() < 0.05 ? 1 : 0, quantity: q,
      duration_minutes: m.unit * q, filament_used_g: 12 * q, started_at: new Date(now.getTime() - (HISTORY - i) * 60_000).toISOString(),
    };
  });
  const orders = Array.from({ length: JOBS }, (_, i) => ({
    id: `po-${i}`, order_id: null, model_id: pick(models).id, model_name: null, printer_id: null,
    quantity: 1 + Math.floor(rand() * 5), status: "planned", priority: pick(["low", "normal", "normal", "high", "urgent"]),
    scheduled_start: null, scheduled_end: null, due_date: rand() < 0.3 ? `2026-03-${String(3 + Math.floor(rand() * 20)).padStart(2, "0")}` : null,
  }));
  return { orders, jobs, filaments, printers, models, rates: { electricity_price_per_kwh: 1, depreciation_per_hour: 2.5 } };
}

function time(label, runs, fn) {
  const ms = [];
  let result;
  for (let r = 0; r < runs; r++) {
    const t0 = process.hrtime.bigint();
    result = fn();
    ms.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  console.log(`  ${label}: ${ms.map((x) => x.toFixed(1)).join(", ")} ms; best ${Math.min(...ms).toFixed(1)} ms`);
  return result;
}

async function seedDatabase(data, execute, transaction, insertUser) {
  const user = await insertUser("bench-planner");
  const chunked = (table, columns, rows) => {
    const statements = [];
    for (let i = 0; i < rows.length; i += 400) {
      const chunk = rows.slice(i, i + 400);
      statements.push({
        sql: `INSERT INTO ${table} (${columns.join(", ")}) VALUES ${chunk.map(() => `(${columns.map(() => "?").join(", ")})`).join(", ")}`,
        params: chunk.flatMap((r) => columns.map((c) => (c === "user_id" ? user : r[c] ?? null))),
      });
    }
    return statements;
  };
  await transaction([
    ...chunked("printers", ["id", "user_id", "name", "status", "power_w", "build_volume", "nozzle_diameter_mm", "total_print_hours"], data.printers),
    ...chunked("filaments", ["id", "user_id", "name", "material", "color"], data.filaments.map((f) => ({ ...f, name: `${f.material} ${f.color}` }))),
    ...chunked("models", ["id", "user_id", "name"], data.models),
    ...chunked("print_jobs", ["id", "user_id", "printer_id", "model_id", "filament_id", "status", "failed", "quantity", "duration_minutes", "filament_used_g", "started_at"], data.jobs),
    ...chunked("production_orders", ["id", "user_id", "model_id", "quantity", "status", "priority"], data.orders),
  ]);
  await execute("ANALYZE");
  return user;
}

const server = await createServer({ root: ui, logLevel: "error", server: { middlewareMode: true, hmr: false, ws: false } });
try {
  const { scheduleJobs } = await server.ssrLoadModule("/planning/schedulingAgent.ts");
  const { groupJobs } = await server.ssrLoadModule("/planning/batchingAgent.ts");
  const { buildPendingJobs, buildPrinterProfiles } = await server.ssrLoadModule("/planning/planningInputs.ts");
  const store = await server.ssrLoadModule("/planning/scheduleStore.ts");

  const data = snapshotRows();
  console.log(`scheduling agent: ${JOBS} pending jobs, ${PRINTERS} printers, ${HISTORY} history jobs, ${MODELS} models`);
  const pending = buildPendingJobs(data.orders, data.jobs, data.filaments);
  const profiles = buildPrinterProfiles(data.printers, data.jobs, data.filaments, data.rates, now);
  time("pending jobs and printer profiles from rows", RUNS, () => {
    buildPendingJobs(data.orders, data.jobs, data.filaments);
    return buildPrinterProfiles(data.printers, data.jobs, data.filaments, data.rates, now);
  });
  const batches = time("groupJobs", RUNS, () => groupJobs(pending, profiles)).filter((b) => b.compatiblePrinters.length > 0);
  const plan = time(`scheduleJobs (${batches.length} batches)`, RUNS, () => scheduleJobs({ batches, printers: profiles }, now));
  const used = new Set(plan.assignments.map((a) => a.printerId)).size;
  console.log(`    ${plan.assignments.length} assignments on ${used} printers, ${plan.changeovers.length} changeovers, makespan ${Math.round(plan.makespan)} min`);
  time("whole pure step (rows to plan)", RUNS, () => store.planFromSnapshot(data, now));

  const { hostAvailable, quorvaneBinary, startHeadlessHost } = await server.ssrLoadModule("/shell/testing/headlessHost.ts");
  if (!hostAvailable()) {
    console.log(`  database call: skipped (no binary at ${quorvaneBinary()})`);
  } else {
    const host = await startHeadlessHost();
    try {
      const { execute, transaction } = await server.ssrLoadModule("/shell/data/db.ts");
      const { insertUser } = await server.ssrLoadModule("/shell/testing/testDb.ts");
      const t0 = Date.now();
      const user = await seedDatabase(data, execute, transaction, insertUser);
      console.log(`  database seeded in ${Date.now() - t0} ms (real headless host, ${quorvaneBinary()})`);
      await timed("loadPlanningSnapshot (5 account-scoped reads)", 3, () => store.loadPlanningSnapshot(user));
      const r = await timed("scheduleAccountJobs (read, plan, write in one transaction)", 3, () => store.scheduleAccountJobs(user, { now }));
      console.log(`    ${r.written} production orders written, ${r.unassignedJobIds.length} without a printer`);
    } finally {
      await host.stop();
    }
  }
} finally {
  await server.close();
}
