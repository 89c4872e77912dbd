// One page (page/index.html, served as the interface) asks the sql facility for 5,000 and
// 50,000 rows of eight columns, several times each, and sends back the median times; the
// host prints that message and exits (--exit-on-command). Window: WebKitGTK under Xvfb;
// headless: Debian's Chromium. RUNS rounds of each, medians printed.
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { BIN, launchChromium, runToEnd, startHeadless, tempHome } from "../../e2e/support/harness.mjs";

const PAGE = join(dirname(fileURLToPath(import.meta.url)), "page");
const RUNS = Number(process.env.RUNS || 3);
const ARGS = ["--assets-dir", PAGE, "--exit-on-command", "event|emit"];
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const figuresIn = (stdout) => {
  const line = stdout.split("\n").find((l) => l.startsWith("Quorvane: command event|emit "));
  if (!line) throw new Error(`no figures: ${stdout}`);
  const figures = JSON.parse(line.slice("Quorvane: command event|emit ".length)).args.payload;
  if (figures.error) throw new Error(figures.error);
  return figures;
};

const window = [];
for (let i = 0; i < RUNS; i++) {
  const t = tempHome("quorvane-bench-window-bridge-");
  try {
    const res = await runToEnd("xvfb-run", ["-a", BIN, ...ARGS], t.env, 180_000);
    window.push(figuresIn(res.stdout));
  } finally {
    t.remove();
  }
}

const headless = [];
const browser = await launchChromium();
try {
  for (let i = 0; i < RUNS; i++) {
    const core = await startHeadless(["--port", "0", ...ARGS]);
    const page = await browser.context.newPage();
    const exited = new Promise((ok) => core.child.once("exit", ok));
    page.goto(core.url).catch(() => {});
    await exited;
    headless.push(figuresIn(core.output()));
    await page.close().catch(() => {});
    await core.stop();
  }
} finally {
  await browser.close();
}

for (const rows of [5000, 50000]) {
  const w = median(window.map((f) => f[rows]));
  const h = median(headless.map((f) => f[rows]));
  console.log(`window ${rows} rows: ${window.map((f) => f[rows].toFixed(1)).join(", ")} ms; headless: ${headless.map((f) => f[rows].toFixed(1)).join(", ")} ms`);
  console.log(`figure | sql|select of ${rows.toLocaleString("en")} rows (8 columns), window (median of ${RUNS}) | ${w.toFixed(1)} ms | headless ${h.toFixed(1)} ms | ${(w / h).toFixed(2)}x | <= 1x (the headless path's speed)`);
}
