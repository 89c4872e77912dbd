// Process start to the page's first command, in both modes: the headless core
// with Chromium opening its start address, and the window under Xvfb (the
// window figure includes starting Xvfb). Printed, not asserted.
import { spawn } from "node:child_process";
import { BIN, launchChromium, startHeadless, tempHome } from "../../e2e/support/harness.mjs";

const RUNS = Number(process.env.RUNS || 5);
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// Resolves with the time from spawn until `pattern` appears on standard output.
function timeUntil(program, args, env, pattern) {
  return new Promise((ok, fail) => {
    const t0 = performance.now();
    const child = spawn(program, args, { env, stdio: ["ignore", "pipe", "ignore"] });
    let out = "";
    let at = null;
    child.stdout.on("data", (d) => {
      out += d;
      if (at === null && pattern.test(out)) at = performance.now() - t0;
    });
    child.on("exit", () => (at === null ? fail(new Error(`never saw ${pattern}: ${out}`)) : ok(at)));
  });
}

const headless = [];
const startLine = [];
const browser = await launchChromium();
for (let i = 0; i < RUNS; i++) {
  const core = await startHeadless(["--port", "0", "--exit-on-first-command"]);
  startLine.push(Date.now() - core.started);
  const page = await browser.context.newPage();
  const firstCommand = new Promise((ok) =>
    core.child.stdout.on("data", () => /first command/.test(core.output()) && ok(Date.now())),
  );
  page.goto(core.url).catch(() => {});
  headless.push((await firstCommand) - core.started);
  await page.close().catch(() => {});
  await core.stop();
}
await browser.close();

const windowed = [];
for (let i = 0; i < RUNS; i++) {
  const t = tempHome("quorvane-bench-window-");
  windowed.push(await timeUntil("xvfb-run", ["-a", BIN, "--exit-on-first-command"], t.env, /first command/));
  t.remove();
}

console.log(`headless: start to the printed start line, median of ${RUNS}: ${median(startLine).toFixed(0)} ms`);
console.log(`headless: start to first command, median of ${RUNS}: ${median(headless).toFixed(0)} ms (browser already running)`);
console.log(`window:   start to first command, median of ${RUNS}: ${median(windowed).toFixed(0)} ms (includes xvfb-run)`);
console.log(`figure | headless start line after launch (median of ${RUNS}) | ${median(startLine).toFixed(0)} ms | - | - | < 150 ms`);
