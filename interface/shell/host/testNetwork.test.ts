// The host reads its test routing and the loopback-only guard from the
// environment at start: a routed farm name reaches its loopback peer, a
// service name that is not routed is refused unsent, and the page's bounds
// on the body reach the host.
import { createServer, type IncomingHttpHeaders, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../testing/headlessHost";
import { fetch } from "./http";

describe.skipIf(!hostAvailable())(`test network of the host (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let server: Server;
  let port = 0;
  const seen: { url?: string; headers: IncomingHttpHeaders }[] = [];
  beforeAll(async () => {
    server = createServer((req, res) => {
      seen.push({ url: req.url, headers: req.headers });
      res.writeHead(200, { "Content-Type": "text/plain" }).end("x".repeat(2000));
    });
    await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
    port = (server.address() as AddressInfo).port;
    host = await startHeadlessHost({
      env: { QUORVANE_TEST_NETWORK: "loopback", QUORVANE_TEST_CONNECT_TO: `printer.local:80:127.0.0.1:${port}` },
    });
  });
  afterAll(async () => {
    await host?.stop();
    await new Promise((r) => server?.close(r));
  });

  it("sends a routed name to its loopback peer under its own Host", async () => {
    const response = await fetch("http://printer.local/api/version");
    expect(response.status).toBe(200);
    expect(seen.at(-1)).toMatchObject({ url: "/api/version", headers: { host: "printer.local" } });
  });

  it.each([
    ["https://api.openai.com/v1/models?key=SECRET", "https://api.openai.com/v1/models"],
    ["http://192.168.1.50/printer/info", "http://192.168.1.50/printer/info"],
  ])("refuses %s unsent, naming it without its query", async (url, shown) => {
    const before = seen.length;
    await expect(fetch(url, { timeoutMs: 5000 })).rejects.toThrow(
      `outgoing connection refused: the test network admits loopback only (${shown})`,
    );
    expect(seen.length).toBe(before);
  });

  it.each([
    // A browser reads host "public" here; the parser that sends reads 127.0.0.1.
    ["http://public\\@127.0.0.1:PORT/", "http://127.0.0.1:PORT/"],
    ["http://printer%2elocal/api?key=SECRET", "http://printer.local/api"],
    ["http://%31%32%37.0.0.1:PORT/", "http://127.0.0.1:PORT/"],
    ["http://a..local/", "http://a..local/"],
  ])("refuses the ambiguous address %s through the bridge, unsent", async (raw, shown) => {
    const before = seen.length;
    const url = raw.replace("PORT", String(port));
    await expect(fetch(url)).rejects.toThrow(`url not allowed on the configured scope: ${shown.replace("PORT", String(port))}`);
    expect(seen.length).toBe(before);
  });

  it("stops a body past the page's bound", async () => {
    await expect(fetch("http://printer.local/big", { maxBodyBytes: 1000, connectTimeoutMs: 2000 })).rejects.toThrow(
      "response body larger than the bound of 1000 bytes: http://printer.local/big",
    );
    expect((await (await fetch("http://printer.local/big", { maxBodyBytes: 2000 })).text()).length).toBe(2000);
  });
});
