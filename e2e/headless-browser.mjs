// The headless mode in Debian's Chromium: the start address opens the first
// page with the core's answer; requests without the token, with a foreign
// Host or (for the WebSocket) a foreign Origin get 403.
import { BIN, expect, launchChromium, requireFromInterface, runToEnd, startHeadless, suite, tempHome } from "./support/harness.mjs";

const { WebSocket } = requireFromInterface("ws");
const s = suite("headless-browser");
const STEPS = 6;

/** The status a WebSocket upgrade gets, or "open". */
function upgradeStatus(url, headers) {
  return new Promise((ok) => {
    const ws = new WebSocket(url, { headers });
    ws.on("open", () => (ws.close(), ok("open")));
    ws.on("unexpected-response", (_req, res) => ok(res.statusCode));
    ws.on("error", () => ok("error"));
  });
}

async function main() {
  const core = await startHeadless();
  const base = `http://127.0.0.1:${core.port}`;
  try {
    await s.step("the start address shows the first page, whose bridge answers get_api_port", async () => {
      const browser = await launchChromium();
      try {
        const page = await browser.context.newPage();
        await page.goto(core.url);
        await page.getByRole("heading", { name: "Quorvane" }).waitFor({ timeout: 15_000 });
        // The page's own connection: the token travels with it as the cookie the start address set.
        const answer = await page.evaluate(
          () =>
            new Promise((ok, fail) => {
              const ws = new WebSocket(`ws://${location.host}/bridge`);
              ws.onopen = () => ws.send(JSON.stringify({ id: 1, cmd: "get_api_port" }));
              ws.onmessage = (m) => (ws.close(), ok(JSON.parse(m.data).ok));
              ws.onerror = () => fail(new Error("the bridge refused the page"));
            }),
        );
        expect(answer === 47321, `the bridge answered ${answer}`);
        // The token travels as an HttpOnly cookie: the page cannot read it.
        const cookie = await page.evaluate(() => document.cookie);
        expect(!cookie.includes(core.token), "the token cookie is readable by scripts");
        // A reload without the query keeps working through the cookie.
        await page.goto(`${base}/`);
        await page.getByRole("heading", { name: "Quorvane" }).waitFor();
      } finally {
        await browser.close();
      }
    });

    await s.step("a request without the token gets 403", async () => {
      for (const path of ["/", "/index.html", "/?token=0000"]) {
        const res = await fetch(`${base}${path}`);
        expect(res.status === 403, `${path}: ${res.status}`);
      }
    });

    await s.step("a request with a foreign Host gets 403", async () => {
      const res = await runToEnd("curl", ["-s", "-o", "/dev/null", "-w", "%{http_code}", "-H", "Host: evil.example", core.url], process.env);
      expect(res.stdout === "403", `status ${res.stdout}`);
    });

    await s.step("a WebSocket upgrade with a foreign Origin gets 403; this origin and none are accepted", async () => {
      const url = `ws://127.0.0.1:${core.port}/bridge?token=${core.token}`;
      expect((await upgradeStatus(url, { Origin: "http://evil.example" })) === 403, "foreign origin accepted");
      expect((await upgradeStatus(url, { Origin: base })) === "open", "own origin refused");
      expect((await upgradeStatus(url, {})) === "open", "no origin refused");
      expect((await upgradeStatus(`ws://127.0.0.1:${core.port}/bridge`, {})) === 403, "no token accepted");
    });

    await s.step("a bridge message over 64 MiB is refused and the core lives on", async () => {
      const url = `ws://127.0.0.1:${core.port}/bridge?token=${core.token}`;
      const closed = await new Promise((ok) => {
        const ws = new WebSocket(url);
        ws.on("open", () => ws.send("x".repeat(64 * 1024 * 1024 + 1)));
        ws.on("close", (code) => ok(code));
        ws.on("error", () => ok("error"));
      });
      // 1009 (too big), or 1006 when the server drops the socket while the rest is still being sent.
      expect(closed === 1009 || closed === 1006, `close code ${closed}`);
      const port = await new Promise((ok, fail) => {
        const ws = new WebSocket(url);
        ws.on("open", () => ws.send(JSON.stringify({ id: 1, cmd: "get_api_port" })));
        ws.on("message", (m) => (ws.close(), ok(JSON.parse(m.toString()).ok)));
        ws.on("error", fail);
      });
      expect(port === 47321, `after the refusal: ${port}`);
    });
  } finally {
    await core.stop();
  }

  await s.step("a port in use ends the start with the fatal text and code 101", async () => {
    const first = await startHeadless();
    const t = tempHome("quorvane-e2e-busy-");
    try {
      const res = await runToEnd(BIN, ["--headless", "--port", String(first.port)], t.env, 20_000);
      expect(res.code === 101, `exit ${res.code}`);
      expect(res.stderr.includes(`Failed to setup app: could not listen on 127.0.0.1:${first.port}`), res.stderr);
    } finally {
      t.remove();
      await first.stop();
    }
  });
}

main()
  .catch((e) => console.log(`# ${e?.stack ?? e}`))
  .finally(() => s.finish(STEPS));
