// The host client against a real headless core.
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { WebSocket, WebSocketServer } from "ws";
import { CONNECTION_LOST_TEXT, HostClient, HostError, MAX_CALL_BYTES, connectHost, type WebSocketFactory } from "./index";
import { webSocketTransport, type Transport } from "./transport";
import { startHeadlessCore, type HeadlessCore } from "./testing/headlessCore";

const WS = WebSocket as unknown as WebSocketFactory;
let core: HeadlessCore;

beforeAll(async () => {
  core = await startHeadlessCore();
});
afterAll(async () => {
  await core?.stop();
});

/** A transport that records what the client sends. */
function recording(inner: Transport, sent: unknown[]): Transport {
  return { ...inner, send: (text) => (sent.push(JSON.parse(text)), inner.send(text)) };
}

describe("host client over the headless bridge", () => {
  it("numbers calls from 1 upwards and resolves each with its own value", async () => {
    const sent: Array<{ id: number; cmd: string }> = [];
    const client = new HostClient(recording(webSocketTransport(core.bridgeUrl, WS), sent));
    const results = await Promise.all([
      client.invoke("get_api_port"),
      client.invoke("get_env_vars", { names: ["QUORVANE_UNSET_VAR"] }),
      client.invoke("check_path_exists", { path: "/" }),
    ]);
    expect(sent.map((m) => m.id)).toEqual([1, 2, 3]);
    expect(results).toEqual([47321, {}, true]);
    client.close();
  });

  it("matches replies that come back out of order", async () => {
    // A relay in front of the core holds the first reply back until the second has passed.
    const relay = new WebSocketServer({ port: 0, host: "127.0.0.1" });
    await new Promise((r) => relay.once("listening", r));
    relay.on("connection", (page) => {
      const upstream = new WebSocket(core.bridgeUrl);
      const held: string[] = [];
      // The page may send before the relay's own connection is open: queue until then.
      const early: string[] = [];
      page.on("message", (m) => (upstream.readyState === WebSocket.OPEN ? upstream.send(m.toString()) : early.push(m.toString())));
      upstream.on("open", () => early.splice(0).forEach((m) => upstream.send(m)));
      upstream.on("message", (m) => {
        const text = m.toString();
        if (JSON.parse(text).id === 1 && held.length === 0) {
          held.push(text);
          return;
        }
        page.send(text);
        for (const h of held.splice(0)) page.send(h);
      });
    });
    const address = relay.address() as { port: number };
    const arrived: number[] = [];
    const client = new HostClient(
      (() => {
        const t = webSocketTransport(`ws://127.0.0.1:${address.port}/`, WS);
        t.onMessage((m) => "id" in m && arrived.push(m.id as number));
        return t;
      })(),
    );
    const [port, missing] = await Promise.all([
      client.invoke("get_api_port"),
      client.invoke("get_env_var", { name: "QUORVANE_UNSET_VAR" }),
    ]);
    expect(arrived).toEqual([2, 1]);
    expect(port).toBe(47321);
    expect(missing).toBeNull();
    client.close();
    relay.close();
  });

  it("serves the page's files while one of its statements runs", async () => {
    const client = connectHost(core.bridgeUrl, WS);
    const db = "sqlite:quorvane.db";
    await client.invoke("sql|load", { db });
    const finished: string[] = [];
    const slow = client
      .invoke<Array<{ n: number }>>("sql|select", {
        db,
        query: "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 5000000) SELECT COUNT(*) AS n FROM c",
        values: [],
      })
      .then((rows) => (finished.push("statement"), rows));
    // A moment for the statement to reach the host and start running. It keeps a processor
    // busy for a second or more, the page takes milliseconds: enough apart on a loaded machine,
    // without a run that grows past the test's time-out there.
    await new Promise((r) => setTimeout(r, 100));
    const page = await fetch(core.startUrl).then((res) => (finished.push("page"), res));
    expect(page.status).toBe(200);
    expect(await slow).toEqual([{ n: 5000000 }]);
    expect(finished).toEqual(["page", "statement"]);
    client.close();
  });

  it("rejects with the host's text, unchanged", async () => {
    const client = connectHost(core.bridgeUrl, WS);
    const cases: Array<[string, unknown, string]> = [
      ["no_such_command", {}, "Command no_such_command not found"],
      ["get_env_var", {}, "command get_env_var missing required key name"],
      ["get_env_var", { name: 5 }, "invalid args `name` for command `get_env_var`: invalid type: integer `5`, expected a string"],
      ["window|set_title", { title: "x" }, "Command window|set_title not allowed by ACL"],
      // A text cut inside an emoji's surrogate pair: the host cannot read the call, and says so to it.
      ["get_env_var", { name: "😀".slice(0, 1) }, "bridge message is not JSON"],
    ];
    for (const [cmd, args, text] of cases) {
      const error = await client.invoke(cmd, args).catch((e: unknown) => e);
      expect(error).toBeInstanceOf(HostError);
      expect((error as HostError).message).toBe(text);
    }
    // The connection is still good after refusals.
    await expect(client.invoke("get_api_port")).resolves.toBe(47321);
    client.close();
  });

  it("delivers events to listeners, across pages, until they unlisten", async () => {
    const a = connectHost(core.bridgeUrl, WS);
    const b = connectHost(core.bridgeUrl, WS);
    const heard: unknown[] = [];
    const unlisten = await a.listen<{ n: number }>("test://ping", (payload) => heard.push(payload));
    await b.emit("test://ping", { n: 1 });
    await a.invoke("get_api_port"); // events and replies share the connection's order
    await new Promise((r) => setTimeout(r, 50));
    expect(heard).toEqual([{ n: 1 }]);

    await unlisten();
    await b.emit("test://ping", { n: 2 });
    await a.invoke("get_api_port");
    await new Promise((r) => setTimeout(r, 50));
    expect(heard).toEqual([{ n: 1 }]);
    a.close();
    b.close();
  });

  it("fails pending and later calls once the connection is gone", async () => {
    const client = connectHost(core.bridgeUrl, WS);
    await client.invoke("get_api_port");
    client.close();
    await expect(client.invoke("get_api_port")).rejects.toThrow("bridge connection closed");
  });

  it("opens a dropped connection again, listeners included, and says so when it cannot", async () => {
    // A relay in front of the core that the test can cut; it holds back "get_env_var" calls,
    // so that one is in flight when the connection drops.
    const relay = new WebSocketServer({ port: 0, host: "127.0.0.1" });
    await new Promise((r) => relay.once("listening", r));
    const pages = new Set<WebSocket>();
    relay.on("connection", (page) => {
      pages.add(page);
      const upstream = new WebSocket(core.bridgeUrl);
      const early: string[] = [];
      const forward = (text: string) => (upstream.readyState === WebSocket.OPEN ? upstream.send(text) : early.push(text));
      page.on("message", (m) => JSON.parse(m.toString()).cmd !== "get_env_var" && forward(m.toString()));
      page.on("close", () => upstream.close());
      upstream.on("open", () => early.splice(0).forEach((m) => upstream.send(m)));
      upstream.on("message", (m) => page.send(m.toString()));
    });
    const { port } = relay.address() as { port: number };
    const client = connectHost(`ws://127.0.0.1:${port}/`, WS, [20, 20, 20]);
    const other = connectHost(core.bridgeUrl, WS);
    const lost: string[] = [];
    client.onConnectionLost((reason) => lost.push(reason));
    const heard: unknown[] = [];
    await client.listen("test://again", (payload) => heard.push(payload));

    const inFlight = client.invoke("get_env_var", { name: "HOME" });
    await client.invoke("get_api_port"); // the held call has reached the relay
    for (const page of pages) page.terminate();
    // The host may or may not have run a call in flight: it fails, and says why.
    await expect(inFlight).rejects.toThrow("bridge connection closed");
    // Later calls go through the new connection, and the page's listener was registered again.
    await expect(client.invoke("get_api_port")).resolves.toBe(47321);
    await client.invoke("get_api_port");
    await other.emit("test://again", { n: 1 });
    const until = Date.now() + 10_000;
    while (heard.length === 0 && Date.now() < until) await new Promise((r) => setTimeout(r, 10));
    expect(heard).toEqual([{ n: 1 }]);
    expect(pages.size).toBe(2);

    // With nothing to connect to, the attempts run out: every call then says to reload.
    const closed = new Promise((r) => relay.close(r)); // listens no more at once; done when the pages are gone
    for (const page of pages) page.terminate();
    await closed;
    while (lost.length === 0 && Date.now() < until) await new Promise((r) => setTimeout(r, 10));
    expect(lost).toEqual([CONNECTION_LOST_TEXT]);
    await expect(client.invoke("get_api_port")).rejects.toThrow(CONNECTION_LOST_TEXT);
    other.close();
  });

  it("refuses a call larger than the host reads, and the connection stays good", async () => {
    const client = connectHost(core.bridgeUrl, WS);
    const data = "A".repeat(MAX_CALL_BYTES);
    await expect(client.invoke("fs|write_file", { path: "/tmp/never", data })).rejects.toThrow(
      /^fs\|write_file: the call is \d+ bytes; the host takes at most 67108864 bytes \(64 MiB\) in one call$/,
    );
    await expect(client.invoke("get_api_port")).resolves.toBe(47321);
    client.close();
  });

  it("tells when the calls made so far have left, and never keeps its caller waiting", async () => {
    const onTheSocket: string[] = [];
    class Watched extends WebSocket {
      override send(data: string) {
        onTheSocket.push((JSON.parse(data) as { cmd: string }).cmd);
        super.send(data);
      }
    }
    const client = new HostClient(webSocketTransport(core.bridgeUrl, Watched as unknown as WebSocketFactory));
    const port = client.invoke("get_api_port");
    expect(onTheSocket).toEqual([]);
    await client.whenOpen();
    expect(onTheSocket).toEqual(["get_api_port"]);
    expect(await port).toBe(47321);
    await client.whenOpen(); // once open, at once
    client.close();

    // A connection that is refused, and a transport open from the start.
    const refused = connectHost(`ws://127.0.0.1:${core.port}/bridge`, WS);
    await refused.whenOpen();
    await expect(refused.invoke("get_api_port")).rejects.toBeInstanceOf(HostError);
    const window = new HostClient({ send: () => {}, onMessage: () => {}, onClose: () => {}, close: () => {} });
    await window.whenOpen();
  });

  it("cannot connect without the token", async () => {
    const client = connectHost(`ws://127.0.0.1:${core.port}/bridge`, WS);
    await expect(client.invoke("get_api_port")).rejects.toBeInstanceOf(HostError);
  });
});
