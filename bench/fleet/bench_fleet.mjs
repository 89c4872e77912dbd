// Times the printer fleet's work through the real data layer (host client ->
// headless quorvane -> its SQLite): a status pass over 100 loopback printers
// of which 10 never answer, telemetry written per row, in one transaction or
// in one statement, the temperature history over 1,000,000 samples, the alert
// and history reads over 100,000 detections, a cloud token with and without
// the derived key kept, and the panel's statistics over 100,000 jobs.
// Printed, not asserted.
//
//   QUORVANE_BIN=path/to/quorvane node bench/fleet/bench_fleet.mjs   (BENCH_CALLS, BENCH_SAMPLES override)
import { createRequire } from "node:module";
import { join, resolve, dirname } from "node:path";
import { fileURLToPath } from "node:url";
import { createServer as createHttpServer } from "node:http";
import { withTextCollations } from "../../e2e/support/textCollations.mjs";

const ui = resolve(dirname(fileURLToPath(import.meta.url)), "../../interface");
const require = createRequire(resolve(ui, "package.json"));
const { createServer } = require("vite");
const Database = withTextCollations(require("better-sqlite3"));

const CALLS = Number(process.env.BENCH_CALLS || 5);
const SAMPLES = Number(process.env.BENCH_SAMPLES || 1_000_000);
const DETECTIONS = 100_000;
const JOBS = 100_000;
const PRINTERS = 100;
const SILENT = 10;

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
async function time(name, call, calls = CALLS, before = async () => {}) {
  await before();
  await call();
  const times = [];
  for (let i = 0; i < calls; i++) {
    await before();
    const t0 = process.hrtime.bigint();
    await call();
    times.push(Number(process.hrtime.bigint() - t0) / 1e6);
  }
  console.log(`${name.padEnd(52)} ${median(times).toFixed(1).padStart(10)} ${Math.min(...times).toFixed(1).padStart(8)}`);
}

function seed(file, answeringPort, silentPort) {
  const db = new Database(file);
  db.pragma("foreign_keys = OFF");
  db.transaction(() => {
    db.prepare("INSERT INTO users (id, username, password_hash, role) VALUES ('bench', 'bench', 'x', 'admin')").run();
    const printer = db.prepare("INSERT INTO printers (id, user_id, name) VALUES (?, 'bench', ?)");
    const endpoint = db.prepare("INSERT INTO printer_endpoints (id, user_id, printer_id, firmware, host) VALUES (?, 'bench', ?, 'klipper', ?)");
    for (let i = 0; i < PRINTERS; i++) {
      printer.run(`p${i}`, `Printer ${i}`);
      endpoint.run(`e${i}`, `p${i}`, `127.0.0.1:${i < SILENT ? silentPort : answeringPort}`);
    }
    const sample = db.prepare("INSERT INTO printer_telemetry (id, printer_id, state, progress, hotend_temp, bed_temp, polled_at) VALUES (?, ?, 'printing', 50, 215, 60, datetime('now', ?))");
    for (let i = 0; i < SAMPLES; i++) sample.run(`t${i}`, `p${i % PRINTERS}`, `-${Math.floor(i / PRINTERS) * 10} seconds`);
    const detection = db.prepare("INSERT INTO failure_detections (id, printer_id, failure_type, confidence, action_taken, detected_at, resolved_at) VALUES (?, ?, 'spaghetti', ?, 'notified', datetime('now', ?), ?)");
    for (let i = 0; i < DETECTIONS; i++) detection.run(`d${i}`, `p${i % PRINTERS}`, (i % 100) / 100, `-${i} minutes`, i % 10 === 0 ? null : "2026-01-01 00:00:00");
    const job = db.prepare("INSERT INTO print_jobs (id, user_id, printer_id, status, failed, filament_used_g, duration_minutes) VALUES (?, 'bench', ?, 'finished', ?, 120, ?)");
    for (let i = 0; i < JOBS; i++) job.run(`j${i}`, `p${i % PRINTERS}`, i % 17 === 0 ? 1 : 0, i % 300);
  })();
  db.close();
}

const moonraker = JSON.stringify({ result: { status: { print_stats: { state: "printing", print_duration: 600, filename: "a.gcode" }, display_status: { progress: 0.5 }, heater_bed: { temperature: 60 }, extruder: { temperature: 215 } } } });
const answering = createHttpServer((_req, res) => res.writeHead(200, { "content-type": "application/json" }).end(moonraker));
const silent = createHttpServer(() => {});
await Promise.all([answering, silent].map((s) => new Promise((r) => s.listen(0, "127.0.0.1", r))));

const server = await createServer({ root: ui, logLevel: "error", server: { middlewareMode: true, hmr: false } });
let host;
try {
  const { startHeadlessHost } = await server.ssrLoadModule("/shell/testing/headlessHost.ts");
  const data = await server.ssrLoadModule("/shell/data/db.ts");
  const monitor = await server.ssrLoadModule("/printers/printerMonitor.ts");
  const telemetry = await server.ssrLoadModule("/printers/status/telemetry.ts");
  const polls = await server.ssrLoadModule("/printers/status/protocolPolls.ts");
  const monitorQueries = await server.ssrLoadModule("/printers/monitor/monitorQueries.ts");
  const detections = await server.ssrLoadModule("/printers/failureDetection/obicoDetections.ts");
  const clouds = await server.ssrLoadModule("/printers/clouds/cloudAccounts.ts");
  const cipher = await server.ssrLoadModule("/printers/clouds/tokenCipher.ts");
  const panel = await server.ssrLoadModule("/printers/detailsPanel/panelQueries.ts");
  host = await startHeadlessHost();
  await data.query("SELECT 1");
  const t0 = Date.now();
  seed(join(host.appData, "quorvane.db"), answering.address().port, silent.address().port);
  console.log(`fleet: ${PRINTERS} printers (${SILENT} silent), ${SAMPLES.toLocaleString("en")} samples, ${DETECTIONS.toLocaleString("en")} detections, ${JOBS.toLocaleString("en")} jobs; seeded in ${((Date.now() - t0) / 1000).toFixed(1)} s; ${CALLS} calls each`);
  console.log(`${"call".padEnd(52)} ${"median ms".padStart(10)} ${"min ms".padStart(8)}`);

  await time("status pass, 100 printers, 10 silent (10 s limit)", () => monitor.pollMonitoredPrinters("bench"), Math.min(CALLS, 3));
  polls.setPollLimits({ totalMs: 2_000 });
  await time("status pass, 100 printers, 10 silent (2 s limit)", () => monitor.pollMonitoredPrinters("bench"), Math.min(CALLS, 3));
  polls.setPollLimits();
  const records = monitor.getAllPrinterStatuses();
  const row = (r) => ({ sql: "INSERT INTO printer_telemetry (id, printer_id, state, job_name, progress, hotend_temp, bed_temp, polled_at) VALUES (?, ?, ?, ?, ?, ?, ?, datetime('now'))",
    params: [crypto.randomUUID(), r.printerId, r.state, r.jobName, r.progressPct, r.hotendTemp, r.bedTemp] });
  await time("telemetry of 100 records, a statement per row", async () => {
    for (const r of records) await data.execute(row(r).sql, row(r).params);
  });
  await time("telemetry of 100 records, one transaction", () => data.transaction(records.map(row)));
  await time("telemetry of 100 records, one statement", () => telemetry.writeTelemetry(records));
  await time("temperature history, 24 h of one printer", () => telemetry.getTemperatureHistory("p7", 24, "bench"));
  await time("telemetry pruning (nothing older than 30 days)", () => telemetry.pruneTelemetry());
  await time("open alerts over 100,000 detections", () => monitorQueries.openAlerts("bench"));
  await time("detection history, no filter", () => monitorQueries.detectionHistory("bench", {}));
  await time("detection history, one printer and open", () => monitorQueries.detectionHistory("bench", { printerId: "p3", state: "no" }));
  await time("recent detections of one printer", () => detections.getRecentDetections("bench", "p3", 50));
  const account = await clouds.saveCloudAccount("bench", { platform: "bambu_lab", email: "b@x", accessToken: "token-".repeat(20) });
  await time("cloud token, derived key kept", () => clouds.getCloudToken("bench", account));
  await time("cloud token, key derived afresh", () => clouds.getCloudToken("bench", account), CALLS, async () => cipher.forgetCloudTokenKeys());
  await time("statistics view over 100,000 jobs", () => panel.printerStatistics("bench"));
} finally {
  await host?.stop();
  await server.close();
  answering.close();
  silent.closeAllConnections?.();
  silent.close();
}
