// Client of the central bank's exchange-rate tables. Requests go through the
// host's HTTP facility; the base address is a setting so that another
// mirror (or a local peer) can stand in for the public service.
import { query } from "../shell/data/db";
import { fetch as hostFetch, type HttpResponse } from "../shell/host/http";
import { parseIsoDate } from "./businessDays";
import { fxClock } from "./fxClock";

export const DEFAULT_NBP_BASE_URL = "https://api.nbp.pl/api";
export const NBP_SETTING = { service: "nbp", key: "base_url" } as const;
const ATTEMPTS = 3;
const REQUEST_TIMEOUT_MS = 15_000;

export class NbpError extends Error {
  constructor(readonly code: string) {
    super(code);
    this.name = "NbpError";
  }
}

export interface NbpRate {
  code: string;
  mid?: number;
  bid?: number;
  ask?: number;
}

export interface NbpTable {
  table: string;
  no: string;
  effectiveDate: string;
  rates: NbpRate[];
}

/** The configured base address, or the public service when none is set. */
export async function nbpBaseUrl(): Promise<string> {
  const rows = await query<{ config_value: string }>(
    "SELECT config_value FROM integrations_config WHERE service_name = ? AND config_key = ?",
    [NBP_SETTING.service, NBP_SETTING.key],
  );
  const value = (rows[0]?.config_value ?? "").trim();
  if (!value) return DEFAULT_NBP_BASE_URL;
  if (!/^https?:\/\/[^\s/?#]+(\/[^\s?#]*)?$/.test(value)) throw new Error(`NBP base address is not an http(s) address: ${value}`);
  return value.replace(/\/+$/, "");
}

/**
 * GET of one path with the service's retry rules: a 404 fails at once; 5xx
 * and 429 wait 1 s, 2 s before the next attempt; other statuses and transport
 * failures are remembered and retried the same way.
 */
export async function fetchNbp(path: string, baseUrl?: string): Promise<unknown> {
  const url = `${baseUrl ?? (await nbpBaseUrl())}${path}`;
  let remembered: unknown = null;
  for (let attempt = 0; attempt < ATTEMPTS; attempt += 1) {
    let response: HttpResponse | null = null;
    try {
      response = await hostFetch(url, {
        method: "GET",
        headers: { Accept: "application/json" },
        timeoutMs: REQUEST_TIMEOUT_MS,
        responseType: "text",
      });
    } catch (error) {
      remembered = error;
    }
    if (response) {
      const { status } = response;
      if (status >= 200 && status < 300) return parseJson(response.body);
      if (status === 404) throw new NbpError("NBP_404");
      if (status < 500 && status !== 429) remembered = new NbpError(`NBP_HTTP_${status}`);
    }
    // No wait after the last attempt: nothing follows it.
    if (attempt < ATTEMPTS - 1) await fxClock().sleep(1_000 * 2 ** attempt);
  }
  throw remembered ?? new NbpError("NBP_UNREACHABLE");
}

function parseJson(body: string | undefined): unknown {
  try {
    return JSON.parse(body ?? "");
  } catch {
    throw new NbpError("NBP_INVALID_RESPONSE");
  }
}

const finiteOrUndefined = (value: unknown): number | undefined =>
  typeof value === "number" && Number.isFinite(value) && value > 0 ? value : undefined;

/** The first table of a reply, with its rates kept to well-formed entries. */
export function readTable(reply: unknown): NbpTable {
  if (!Array.isArray(reply)) throw new NbpError("NBP_INVALID_RESPONSE");
  if (reply.length === 0) throw new NbpError("NBP_EMPTY_RESPONSE");
  const first = reply[0] as Record<string, unknown> | null;
  if (!first || typeof first !== "object" || typeof first.effectiveDate !== "string" || !Array.isArray(first.rates)) {
    throw new NbpError("NBP_INVALID_RESPONSE");
  }
  try {
    parseIsoDate(first.effectiveDate);
  } catch {
    throw new NbpError("NBP_INVALID_RESPONSE");
  }
  const rates: NbpRate[] = [];
  for (const entry of first.rates as Record<string, unknown>[]) {
    if (!entry || typeof entry.code !== "string") continue;
    const rate: NbpRate = { code: entry.code, mid: finiteOrUndefined(entry.mid), bid: finiteOrUndefined(entry.bid), ask: finiteOrUndefined(entry.ask) };
    // A rate without any usable number is left out rather than stored empty.
    if (rate.mid !== undefined || (rate.bid !== undefined && rate.ask !== undefined)) rates.push(rate);
  }
  return {
    table: typeof first.table === "string" ? first.table : "",
    no: typeof first.no === "string" ? first.no : "",
    effectiveDate: first.effectiveDate.slice(0, 10),
    rates,
  };
}

/** Table A: the current one, or the one effective on `date`. */
export async function fetchTableA(date?: string, baseUrl?: string): Promise<NbpTable> {
  if (date !== undefined) parseIsoDate(date);
  const path = date === undefined ? "/exchangerates/tables/A/?format=json" : `/exchangerates/tables/A/${date}/?format=json`;
  return readTable(await fetchNbp(path, baseUrl));
}

/** The current table C (buying and selling rates). */
export async function fetchTableC(baseUrl?: string): Promise<NbpTable> {
  return readTable(await fetchNbp("/exchangerates/tables/C/?format=json", baseUrl));
}
