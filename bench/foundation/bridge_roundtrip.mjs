// get_api_port round trips over the headless bridge from Node, one call at a
// time, beside the same traffic against a bare WebSocket echo server in this
// process: median, p99 and their ratio. Printed, not asserted.
import { startHeadless, requireFromInterface } from "../../e2e/support/harness.mjs";

const { WebSocket, WebSocketServer } = requireFromInterface("ws");
const CALLS = Number(process.env.CALLS || 10_000);
const WARMUP = 500;

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];
}

async function measure(url, makeMessage) {
  const ws = new WebSocket(url);
  await new Promise((ok, fail) => (ws.once("open", ok), ws.once("error", fail)));
  const times = [];
  let resolveOne;
  ws.on("message", () => resolveOne());
  for (let i = 0; i < CALLS + WARMUP; i++) {
    const t0 = process.hrtime.bigint();
    await new Promise((ok) => {
      resolveOne = ok;
      ws.send(makeMessage(i));
    });
    if (i >= WARMUP) times.push(Number(process.hrtime.bigint() - t0) / 1000);
  }
  ws.close();
  times.sort((a, b) => a - b);
  return { median: percentile(times, 50), p99: percentile(times, 99) };
}

const core = await startHeadless();
const echo = new WebSocketServer({ port: 0, host: "127.0.0.1" });
await new Promise((ok) => echo.once("listening", ok));
echo.on("connection", (ws) => ws.on("message", (m) => ws.send(JSON.stringify({ id: JSON.parse(m).id, ok: 47321 }))));

const message = (i) => JSON.stringify({ id: i + 1, cmd: "get_api_port", args: {} });
const bridge = await measure(`ws://127.0.0.1:${core.port}/bridge?token=${core.token}`, message);
const bare = await measure(`ws://127.0.0.1:${echo.address().port}/`, message);
await core.stop();
echo.close();

const f = (x) => `${x.toFixed(1)} us`;
console.log(`get_api_port over the bridge (${CALLS} calls): median ${f(bridge.median)}, p99 ${f(bridge.p99)}`);
console.log(`bare WebSocket echo       (${CALLS} calls): median ${f(bare.median)}, p99 ${f(bare.p99)}`);
console.log(`ratio bridge/echo: median ${(bridge.median / bare.median).toFixed(2)}x, p99 ${(bridge.p99 / bare.p99).toFixed(2)}x`);
console.log(`figure | get_api_port over the headless bridge (median) | ${f(bridge.median)} | bare WebSocket echo ${f(bare.median)} | ${(bridge.median / bare.median).toFixed(2)}x | <= 3x`);
