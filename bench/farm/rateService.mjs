// A farm's exchange-rate service, answered on this machine: the current tables A and C and
// table A of any day asked, for the currencies the refresh keeps. A farm has its network; a
// benchmark's page visits should not time the rate refresh's retries of a service out of reach.
import { createServer } from "node:http";

const MIDS = { EUR: 4.2812, USD: 3.9741, GBP: 5.0127, CHF: 4.5533, CZK: 0.1702 };

/** Starts the service on 127.0.0.1; answers its base address and a way to stop it. */
export async function startRateService() {
  const server = createServer((req, res) => {
    const m = /^\/api\/exchangerates\/tables\/([AC])\/(?:(\d{4}-\d{2}-\d{2})\/)?\?format=json$/.exec(req.url ?? "");
    if (!m) return void res.writeHead(404).end("404 NotFound");
    const date = m[2] ?? new Date().toISOString().slice(0, 10);
    const rates = Object.entries(MIDS).map(([code, mid]) => (m[1] === "A" ? { code, mid } : { code, bid: mid * 0.99, ask: mid * 1.01 }));
    res.writeHead(200, { "Content-Type": "application/json" });
    res.end(JSON.stringify([{ table: m[1], no: `1/${m[1]}/NBP/${date.slice(0, 4)}`, effectiveDate: date, rates }]));
  });
  await new Promise((ok) => server.listen(0, "127.0.0.1", ok));
  return { baseUrl: `http://127.0.0.1:${server.address().port}/api`, close: () => new Promise((ok) => server.close(ok)) };
}

/** Points the farm's rate refresh at `baseUrl` (`db`: better-sqlite3 on the stopped host's file). */
export function useRateService(db, baseUrl) {
  db.prepare(`INSERT INTO integrations_config (id, service_name, config_key, config_value) VALUES ('bench-nbp', 'nbp', 'base_url', ?)
    ON CONFLICT (service_name, config_key) DO UPDATE SET config_value = excluded.config_value`).run(baseUrl);
}
