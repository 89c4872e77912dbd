import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../testing/headlessHost";
import { fetch } from "./http";
import { waitUntil } from "../testing/waitDeadline";

describe.skipIf(!hostAvailable())(`HTTP through the host (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let server: Server;
  let base = "";
  let slowSeen = 0;
  beforeAll(async () => {
    host = await startHeadlessHost();
    server = createServer((req, res) => {
      if (req.url === "/json") res.writeHead(200, { "Content-Type": "application/json" }).end('{"rate":4.31}');
      else if (req.url === "/slow") {
        slowSeen += 1;
        setTimeout(() => res.writeHead(200).end("late"), 3_000);
      } else if (req.url === "/png") res.writeHead(201, { "Content-Type": "image/png" }).end(Buffer.from([0x89, 0x50, 0x4e, 0x47, 0xff]));
      else res.writeHead(404, { "Content-Type": "text/plain" }).end("no such page");
    });
    await new Promise<void>((r) => server.listen(0, "127.0.0.1", r));
    base = `http://127.0.0.1:${(server.address() as AddressInfo).port}`;
  });
  afterAll(async () => {
    await new Promise((r) => server?.close(r));
    await host?.stop();
  });

  it.each([
    ["/json", true, 200, "OK", '{"rate":4.31}'],
    ["/missing", false, 404, "Not Found", "no such page"],
  ])("reads %s as a response (ok %s, %s %s)", async (path, ok, status, statusText, body) => {
    const response = await fetch(base + path);
    expect({ ok: response.ok, status: response.status, statusText: response.statusText }).toEqual({ ok, status, statusText });
    expect(await response.text()).toBe(body);
  });

  it("parses JSON bodies, refuses text that is not JSON, and gives binary bodies as a typed blob", async () => {
    expect(await (await fetch(`${base}/json`)).json()).toEqual({ rate: 4.31 });
    await expect((await fetch(`${base}/missing`)).json()).rejects.toThrow();
    const blob = await (await fetch(`${base}/png`, { responseType: "binary" })).blob();
    expect(blob.type).toBe("image/png");
    expect([...new Uint8Array(await blob.arrayBuffer())]).toEqual([0x89, 0x50, 0x4e, 0x47, 0xff]);
  });

  it("rejects an aborted request without a status, and sends none for a signal aborted beforehand", async () => {
    const controller = new AbortController();
    const pending = fetch(`${base}/slow`, { signal: controller.signal });
    await waitUntil(() => expect(slowSeen).toBe(1));
    controller.abort();
    const error = await pending.catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect(error).not.toHaveProperty("status");

    const early = new AbortController();
    early.abort();
    await expect(fetch(`${base}/slow`, { signal: early.signal })).rejects.toThrow();
    expect(slowSeen).toBe(1);
  });
});
