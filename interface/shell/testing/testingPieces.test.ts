// The test pieces other suites stand on: the throwaway authority, the
// recording peer (over verified TLS and plain HTTP, reached by the real host)
// and the recording xdg-open.
import { request } from "node:https";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { invoke } from "../host";
import { fetch } from "../host/http";
import { startHeadlessHost, type HeadlessHost } from "./headlessHost";
import { startRecordingPeer, type RecordingPeer } from "./recordingPeer.mjs";
import { makeTestCa, type TestCa } from "./testCa.mjs";
import { testRoutingEnv } from "./testRouting.mjs";

/** One HTTPS request to the loopback peer under `name`, trusting `ca`; the status and body, or the error. */
function httpsCall(port: number, name: string, ca: string, method: string, path: string, body = "") {
  return new Promise<{ status?: number; body?: string; error?: string }>((ok) => {
    const req = request(
      { host: "127.0.0.1", port, servername: name, ca, method, path, headers: { Host: name, "X-Probe": "1" } },
      (res) => {
        let text = "";
        res.on("data", (d) => (text += d));
        res.on("end", () => ok({ status: res.statusCode, body: text }));
      },
    );
    req.on("error", (e: NodeJS.ErrnoException) => ok({ error: e.code ?? e.message }));
    req.end(body);
  });
}

describe("the throwaway authority and the recording TLS peer", () => {
  let dir: string;
  let ca: TestCa;
  let other: TestCa;
  let peer: RecordingPeer;
  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), "quorvane-ca-"));
    ca = makeTestCa(dir, ["api.example.com", "*.example.org"]);
    other = makeTestCa(dir, ["api.example.com"], "other");
    peer = await startRecordingPeer({
      tls: ca,
      answers: {
        "POST /v1/items": [{ status: 201, body: { id: 1 } }, { status: 409, body: "taken" }],
        "GET /echo": (r) => ({ body: `${r.method} ${r.query.q}` }),
      },
    });
  });
  afterAll(async () => {
    await peer?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it("answers under the names it was made for, in turn, and records every request", async () => {
    const calls: [string, string, string, number, string][] = [
      ["api.example.com", "POST", "/v1/items", 201, '{"id":1}'],
      ["api.example.com", "POST", "/v1/items", 409, "taken"],
      ["shop.example.org", "POST", "/v1/items", 409, "taken"], // the last answer repeats
      ["api.example.com", "GET", "/echo?q=a%20b", 200, "GET a b"],
      ["api.example.com", "GET", "/unscripted", 404, "no scripted answer"],
    ];
    for (const [name, method, path, status, body] of calls) {
      expect(await httpsCall(peer.port, name, ca.ca(), method, path, method === "POST" ? '{"n":1}' : "")).toEqual({ status, body });
    }
    expect(peer.requests.map((r) => [r.method, r.path, r.headers.host, r.body])).toEqual(
      calls.map(([name, method, path]) => [method, path.split("?")[0], name, method === "POST" ? '{"n":1}' : ""]),
    );
    expect(peer.requestsTo("POST /v1/items")).toHaveLength(3);
    expect(peer.requests[0].headers["x-probe"]).toBe("1");
  });

  it("is refused by a client that trusts another authority or asks for another name, and records nothing then", async () => {
    const before = peer.requests.length;
    expect((await httpsCall(peer.port, "api.example.com", other.ca(), "GET", "/echo")).error).toMatch(/CERT|SIGNATURE|VERIFY|SELF_SIGNED/);
    expect((await httpsCall(peer.port, "api.example.net", ca.ca(), "GET", "/echo")).error).toBe("ERR_TLS_CERT_ALTNAME_INVALID");
    expect(peer.requests.length).toBe(before);
  });

  it("refuses to put a name that is no host name into a certificate", () => {
    for (const bad of ["a,DNS:evil.com", "x y", "", "name\nbasicConstraints=CA:TRUE"]) {
      expect(() => makeTestCa(dir, [bad], "bad")).toThrow(/not a host name/);
    }
  });
});

describe("the host among the test pieces", () => {
  let host: HeadlessHost;
  let peer: RecordingPeer;
  beforeAll(async () => {
    host = await startHeadlessHost();
    peer = await startRecordingPeer({ answers: { "PUT /state": { status: 202, headers: { "x-answer": "yes" }, body: "stored" } } });
  });
  afterAll(async () => {
    await peer?.close();
    await host?.stop();
  });

  it("reaches a loopback peer through its HTTP facility, which records what the host sent", async () => {
    const res = await fetch(`${peer.origin}/state?x=1`, { method: "PUT", headers: { "Content-Type": "text/plain", "X-Key": "k1" }, body: "on" });
    expect([res.status, await res.text(), res.headers.find(([h]) => h.toLowerCase() === "x-answer")?.[1]]).toEqual([202, "stored", "yes"]);
    const [seen] = peer.requestsTo("PUT /state");
    expect([seen.query, seen.headers["x-key"], seen.headers["content-type"], seen.body]).toEqual([{ x: "1" }, "k1", "text/plain", "on"]);
  });

  it("opens links through the recording xdg-open, never the desktop's", async () => {
    await invoke("opener|open_url", { url: "mailto:office@example.com?subject=Order%2042" });
    expect(host.opened()).toEqual([["mailto:office@example.com?subject=Order%2042"]]);
  });
});

describe("a host routed to loopback peers under real service names", () => {
  let dir: string;
  let host: HeadlessHost;
  let trusted: RecordingPeer;
  let untrusted: RecordingPeer;
  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), "quorvane-routing-"));
    const ca = makeTestCa(dir, ["api.openai.com"]);
    const stranger = makeTestCa(dir, ["api.x.ai"], "stranger");
    trusted = await startRecordingPeer({ tls: ca, answers: { "GET /v1/models": { body: { data: [{ id: "m1" }] } } } });
    untrusted = await startRecordingPeer({ tls: stranger });
    host = await startHeadlessHost({
      env: testRoutingEnv({ caFile: ca.caFile, routes: [["api.openai.com", 443, trusted.port], ["api.x.ai", 443, untrusted.port]] }),
    });
  });
  afterAll(async () => {
    await host?.stop();
    await trusted?.close();
    await untrusted?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it("reaches the recording peer over verified TLS with the service's own Host", async () => {
    const res = await fetch("https://api.openai.com/v1/models", { headers: { Authorization: "Bearer sk-test" } });
    expect([res.status, await res.json()]).toEqual([200, { data: [{ id: "m1" }] }]);
    const [seen] = trusted.requestsTo("GET /v1/models");
    expect([seen.headers.host, seen.headers.authorization]).toEqual(["api.openai.com", "Bearer sk-test"]);
  });

  it("refuses a peer whose certificate no trusted authority signed, sending it nothing", async () => {
    const error = await fetch("https://api.x.ai/v1/models", { timeoutMs: 5000 }).then(() => null, (e: Error) => e.message);
    expect(error).toMatch(/certificate/);
    expect(untrusted.requests).toEqual([]);
  });
});
