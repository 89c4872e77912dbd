// A recording HTTP(S) peer on 127.0.0.1 for tests of pages and facilities that
// talk to outside services: it keeps every request (method, path, headers,
// body) and answers from a script (a queue per "METHOD /path", then a default).
import { createServer as createHttpServer } from "node:http";
import { createServer as createHttpsServer } from "node:https";
import { readFileSync } from "node:fs";

const DEFAULT_ANSWER = { status: 404, headers: { "content-type": "text/plain" }, body: "no scripted answer" };

// An answer names only what it needs: 200, no headers and an empty body otherwise.
function normalise(answer) {
  return typeof answer === "function" ? answer : { status: 200, headers: {}, body: "", ...answer };
}

function asBody(body, headers) {
  if (body === undefined || body === null) return "";
  if (Buffer.isBuffer(body) || typeof body === "string") return body;
  if (!Object.keys(headers).some((h) => h.toLowerCase() === "content-type")) headers["content-type"] = "application/json";
  return JSON.stringify(body);
}

/**
 * Starts the peer. `tls` ({certFile, keyFile}) makes it HTTPS; `answers` maps
 * "METHOD /path" (path without the query) to an answer or a list of answers
 * used in turn (the last one repeats). An answer is {status, headers, body}
 * (an object body is sent as JSON) or a function of the recorded request.
 */
export async function startRecordingPeer({ tls, answers = {}, fallback = DEFAULT_ANSWER } = {}) {
  const requests = [];
  const scripts = new Map();
  const script = (route, answer) => scripts.set(route, (Array.isArray(answer) ? answer : [answer]).map(normalise));
  for (const [route, answer] of Object.entries(answers)) script(route, answer);

  const handler = (req, res) => {
    const chunks = [];
    req.on("data", (c) => chunks.push(c));
    req.on("end", async () => {
      const url = new URL(req.url ?? "/", "http://peer");
      const record = {
        method: req.method,
        path: url.pathname,
        query: Object.fromEntries(url.searchParams),
        url: req.url,
        headers: req.headers,
        body: Buffer.concat(chunks).toString("utf8"),
      };
      requests.push(record);
      const queue = scripts.get(`${req.method} ${url.pathname}`);
      let answer = queue ? (queue.length > 1 ? queue.shift() : queue[0]) : normalise(fallback);
      if (typeof answer === "function") answer = normalise(await answer(record));
      if (answer.hang) return; // never answers: for time-out tests
      const headers = { ...answer.headers };
      const body = asBody(answer.body, headers);
      res.writeHead(answer.status ?? 200, headers);
      res.end(body);
    });
  };
  const server = tls
    ? createHttpsServer({ cert: readFileSync(tls.certFile), key: readFileSync(tls.keyFile) }, handler)
    : createHttpServer(handler);
  const sockets = new Set();
  server.on("connection", (s) => {
    sockets.add(s);
    s.on("close", () => sockets.delete(s));
  });
  await new Promise((ok, fail) => {
    server.once("error", fail);
    server.listen(0, "127.0.0.1", ok);
  });
  const { port } = server.address();
  return {
    port,
    origin: `${tls ? "https" : "http"}://127.0.0.1:${port}`,
    /** Every request so far, oldest first. */
    requests,
    /** Replaces the script for one route. */
    answer: script,
    /** The requests to one "METHOD /path". */
    requestsTo: (route) => requests.filter((r) => `${r.method} ${r.path}` === route),
    async close() {
      for (const s of sockets) s.destroy();
      await new Promise((ok) => server.close(() => ok()));
    },
  };
}
