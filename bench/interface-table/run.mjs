// Builds the bench page with vite into a temporary folder, serves it on 127.0.0.1 and
// times it in headless Chromium beside a plain HTML table of 1,000 rows.
import { createRequire } from "node:module";
import { createServer } from "node:http";
import { mkdtempSync, readFileSync, rmSync, symlinkSync, writeFileSync, existsSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, extname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const ui = resolve(here, "../../interface");
const require = createRequire(join(ui, "package.json"));
const { build } = require("vite");
const react = require("@vitejs/plugin-react");
const { chromium } = require("playwright-core");

const ROWS = Number(process.env.TABLE_ROWS || 100_000);
const PLAIN_ROWS = 1_000;
const SCROLL_FRAMES = Number(process.env.SCROLL_FRAMES || 240);
const SCROLL_STEP = 600; // pixels per frame, about 14 rows of 44 px
// Page loads per table; the median is reported (the first paint varies with the machine's load).
const RUNS = Number(process.env.TABLE_RUNS || 5);

const work = mkdtempSync(join(tmpdir(), "quorvane-bench-table-"));
const profile = mkdtempSync(join(tmpdir(), "quorvane-bench-chromium-"));

function plainPage() {
  const cells = (i) => `<td>s${i}</td><td>Spool ${i}</td><td>PLA</td><td>${1000 - i}</td><td>${50 + i / 2}</td><td>2026-03-05</td>`;
  const body = Array.from({ length: PLAIN_ROWS }, (_, i) => `<tr>${cells(i)}</tr>`).join("\n");
  return `<!doctype html><meta charset="utf-8"><title>plain</title>
<style>table{width:100%;border-collapse:collapse}td,th{padding:8px 10px;border-bottom:1px solid #e5e7eb}tr{height:44px}</style>
<table><thead><tr><th>Id</th><th>Name</th><th>Material</th><th>Weight (g)</th><th>Price</th><th>Bought</th></tr></thead>
<tbody>${body}</tbody></table>
<script>requestAnimationFrame(() => requestAnimationFrame(() => { window.__ready = performance.now(); window.__rows = document.querySelectorAll("tbody tr").length; }));</script>`;
}

async function buildPage() {
  symlinkSync(join(ui, "node_modules"), join(work, "node_modules"));
  writeFileSync(join(work, "page.tsx"), readFileSync(join(here, "page.tsx"), "utf8").replaceAll("INTERFACE/", `${ui}/`));
  writeFileSync(join(work, "index.html"), '<!doctype html><meta charset="utf-8"><title>table</title><div id="root"></div><script type="module" src="./page.tsx"></script>');
  await build({
    root: work, configFile: false, logLevel: "error", base: "./", plugins: [react()],
    build: { outDir: join(work, "dist"), emptyOutDir: true, sourcemap: false, chunkSizeWarningLimit: 5000 },
  });
  writeFileSync(join(work, "dist", "plain.html"), plainPage());
}

const types = { ".html": "text/html", ".js": "text/javascript", ".css": "text/css" };
function serve() {
  const root = join(work, "dist");
  const server = createServer((req, res) => {
    const path = new URL(req.url, "http://127.0.0.1").pathname;
    const file = resolve(root, "." + (path === "/" ? "/index.html" : path));
    if (!file.startsWith(root) || !existsSync(file)) return res.writeHead(404).end();
    res.writeHead(200, { "content-type": types[extname(file)] ?? "application/octet-stream" }).end(readFileSync(file));
  });
  return new Promise((ok) => server.listen(0, "127.0.0.1", () => ok(server)));
}

// Scrolls `selector` (or the page) by `step` pixels each frame. Records the frame intervals
// and, per step, the time to handle the scroll and lay the page out again (the scroll event is
// dispatched at once so the table redraws inside the measured span).
function scrollFrames({ selector, frames, step }) {
  return new Promise((done) => {
    const el = selector ? document.querySelector(selector) : document.scrollingElement;
    const times = [];
    const work = [];
    let last = 0;
    const tick = (now) => {
      if (last) times.push(now - last);
      last = now;
      if (times.length >= frames) return done({ times, work, drawn: document.querySelectorAll("tbody tr").length });
      const t0 = performance.now();
      if (el.scrollTop + el.clientHeight >= el.scrollHeight - 1) el.scrollTop = 0;
      else el.scrollTop += step;
      el.dispatchEvent(new Event("scroll"));
      void document.body.offsetHeight;
      work.push(performance.now() - t0);
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
  });
}

const firstContentfulPaint = () =>
  new Promise((done) => {
    new PerformanceObserver((list) => {
      const entry = list.getEntries().find((e) => e.name === "first-contentful-paint");
      if (entry) done(entry.startTime);
    }).observe({ type: "paint", buffered: true });
    setTimeout(() => done(NaN), 5_000);
  });

const stats = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  const at = (q) => s[Math.min(s.length - 1, Math.floor(q * s.length))];
  return { mean: xs.reduce((a, b) => a + b, 0) / xs.length, p50: at(0.5), p95: at(0.95), max: s[s.length - 1], over25: xs.filter((x) => x > 25).length };
};
const ms = (x) => `${x.toFixed(1)} ms`;

async function measure(browser, url, selector) {
  const runs = [];
  for (let r = 0; r < RUNS; r++) {
    const page = await browser.newPage({ viewport: { width: 1280, height: 800 } });
    page.on("crash", () => console.error(`page crashed: ${url}`));
    page.on("pageerror", (e) => console.error(`page error: ${e.message}`));
    await page.goto(url);
    await page.waitForFunction(() => window.__ready !== undefined, null, { timeout: 120_000 });
    const timing = await page.evaluate(() => ({
      ready: window.__ready, rows: window.__rows, gen: window.__genMs ?? 0, start: window.__start ?? 0,
      heap: performance.memory?.usedJSHeapSize ?? NaN,
    }));
    const fcp = await page.evaluate(firstContentfulPaint);
    const scroll = await page.evaluate(scrollFrames, { selector, frames: SCROLL_FRAMES, step: SCROLL_STEP });
    runs.push({ ...timing, fcp, scroll: stats(scroll.times), work: stats(scroll.work), drawn: scroll.drawn });
    await page.close();
  }
  return runs;
}

function report(name, runs) {
  console.log(`${name}`);
  const mid = (f) => [...runs.map(f)].sort((a, b) => a - b)[Math.floor(runs.length / 2)];
  runs.forEach((r, i) => {
    const s = r.scroll;
    console.log(
      `  run ${i + 1}: first contentful paint ${ms(r.fcp)}, table painted ${ms(r.ready)}` +
        (r.gen ? ` (script started at ${ms(r.start)}, rows generated in ${ms(r.gen)})` : "") +
        `, rows in DOM ${r.rows}\n    scroll ${SCROLL_FRAMES} frames x ${SCROLL_STEP} px: frame interval mean ${ms(s.mean)}, p50 ${ms(s.p50)}, p95 ${ms(s.p95)}, max ${ms(s.max)}, frames over 25 ms ${s.over25}` +
        `; scroll handling + layout per step mean ${ms(r.work.mean)}, p95 ${ms(r.work.p95)}, max ${ms(r.work.max)}` +
        (Number.isFinite(r.heap) ? `, JS heap ${(r.heap / 1048576).toFixed(1)} MB` : ""),
    );
  });
  console.log(`  median of ${runs.length}: first contentful paint ${ms(mid((r) => r.fcp))}, table painted ${ms(mid((r) => r.ready))}, ` +
    `frame interval p95 ${ms(mid((r) => r.scroll.p95))}, scroll handling + layout mean ${ms(mid((r) => r.work.mean))}`);
  return { fcp: mid((r) => r.fcp), frameP95: mid((r) => r.scroll.p95) };
}

let server;
let browser;
try {
  const t0 = performance.now();
  await buildPage();
  console.log(`bench page built in ${ms(performance.now() - t0)}`);
  server = await serve();
  const base = `http://127.0.0.1:${server.address().port}`;
  browser = await chromium.launchPersistentContext(profile, {
    executablePath: "/usr/bin/chromium",
    headless: true,
    args: ["--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking", "--disable-component-update",
      "--disable-sync", "--no-first-run", "--enable-precise-memory-info"],
  });
  const rows = ROWS.toLocaleString("en");
  const table = report(`DataTable, ${rows} rows (virtual list, 720 px viewport)`, await measure(browser, `${base}/index.html?rows=${ROWS}`, ".data-table-virtual"));
  const plain = report(`plain HTML table, ${PLAIN_ROWS.toLocaleString("en")} rows (static page)`, await measure(browser, `${base}/plain.html`, null));
  const ratio = (a, b) => `${(a / b).toFixed(2)}x`;
  console.log(`figure | DataTable first contentful paint, ${rows} rows (median of ${RUNS}) | ${ms(table.fcp)} | plain 1,000-row table ${ms(plain.fcp)} | ${ratio(table.fcp, plain.fcp)} | <= 300 ms`);
  console.log(`figure | DataTable scroll frame interval p95, ${rows} rows | ${ms(table.frameP95)} | plain 1,000-row table ${ms(plain.frameP95)} | ${ratio(table.frameP95, plain.frameP95)} | one frame (16.7 ms)`);
} finally {
  await browser?.close();
  server?.close();
  rmSync(work, { recursive: true, force: true });
  rmSync(profile, { recursive: true, force: true });
}
