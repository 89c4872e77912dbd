// Test peers for the exchange-rate code: an HTTP server on 127.0.0.1 that
// answers the rate-table paths with programmed replies, and a manual clock.
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { v4 as uuidv4 } from "uuid";
import { execute } from "../../shell/data/db";
import type { FxClock } from "../fxClock";
import { NBP_SETTING } from "../nbpClient";

export interface Reply {
  status: number;
  body?: unknown;
}

export interface NbpPeer {
  /** Base address, like the public service's ".../api". */
  baseUrl: string;
  /** Requests seen: path with query, and the Accept header. */
  requests: { path: string; accept: string | undefined }[];
  /** Replies by path (without "/api"); a list is used up one by one, its last entry then repeats. */
  routes: Map<string, Reply | Reply[]>;
  close(): Promise<void>;
}

export async function startNbpPeer(): Promise<NbpPeer> {
  const routes = new Map<string, Reply | Reply[]>();
  const requests: NbpPeer["requests"] = [];
  const server: Server = createServer((req, res) => {
    const path = (req.url ?? "").replace(/^\/api/, "");
    requests.push({ path, accept: req.headers.accept });
    const route = routes.get(path);
    const reply = Array.isArray(route) ? (route.length > 1 ? route.shift()! : route[0]) : route;
    const { status, body } = reply ?? { status: 404, body: "404 NotFound" };
    res.writeHead(status, { "Content-Type": typeof body === "string" ? "text/plain" : "application/json" });
    res.end(typeof body === "string" ? body : JSON.stringify(body ?? null));
  });
  await new Promise<void>((resolve) => server.listen(0, "127.0.0.1", resolve));
  const { port } = server.address() as AddressInfo;
  return {
    baseUrl: `http://127.0.0.1:${port}/api`,
    requests,
    routes,
    close: () => new Promise((resolve) => server.close(() => resolve())),
  };
}

/** Points the rate client at `baseUrl` through its setting. */
export async function useNbpBaseUrl(baseUrl: string): Promise<void> {
  await execute(
    `INSERT INTO integrations_config (id, service_name, config_key, config_value) VALUES (?, ?, ?, ?)
     ON CONFLICT (service_name, config_key) DO UPDATE SET config_value = excluded.config_value`,
    [uuidv4(), NBP_SETTING.service, NBP_SETTING.key, baseUrl],
  );
}

export const tablePath = (letter: "A" | "C", date?: string) =>
  `/exchangerates/tables/${letter}/${date ? `${date}/` : ""}?format=json`;

/** A reply in the service's shape: an array whose first element is the table. */
export function tableReply(letter: "A" | "C", effectiveDate: string, rates: Record<string, number | [number, number]>): Reply {
  const no = `100/${letter}/NBP/${effectiveDate.slice(0, 4)}`;
  const list = Object.entries(rates).map(([code, value]) =>
    Array.isArray(value) ? { currency: code, code, bid: value[0], ask: value[1] } : { currency: code, code, mid: value },
  );
  return { status: 200, body: [{ table: letter, no, tradingDate: effectiveDate, effectiveDate, rates: list }] };
}

export interface ManualClock extends FxClock {
  sleeps: number[];
  /** Pending timers as [delay, repeating]. */
  pending(): [number, boolean][];
  /** Runs every pending timer of that delay (one-shot ones are removed); gives how many ran. */
  fire(ms: number): number;
}

export function manualClock(now: Date): ManualClock {
  const timers = new Map<number, { fn: () => void; ms: number; repeat: boolean }>();
  let next = 1;
  const add = (fn: () => void, ms: number, repeat: boolean) => {
    timers.set(next, { fn, ms, repeat });
    return next++;
  };
  const sleeps: number[] = [];
  return {
    sleeps,
    now: () => now,
    sleep: async (ms) => void sleeps.push(ms),
    setTimeout: (fn, ms) => add(fn, ms, false),
    setInterval: (fn, ms) => add(fn, ms, true),
    clearTimeout: (id) => void timers.delete(id as number),
    clearInterval: (id) => void timers.delete(id as number),
    pending: () => [...timers.values()].map((t) => [t.ms, t.repeat]),
    fire(ms) {
      const due = [...timers.entries()].filter(([, t]) => t.ms === ms);
      for (const [id, t] of due) {
        if (!t.repeat) timers.delete(id);
        t.fn();
      }
      return due.length;
    },
  };
}
