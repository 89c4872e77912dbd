// A loopback stand-in for the national e-invoicing service, built on the
// recording peer: sessions (named by their reference numbers) for one known token and tax number that expire,
// invoices taken only when xmllint finds them valid against their schema,
// numbers in the service's form, receipts in the published receipt shape,
// and received invoices by buyer and date. Failures are scripted per route.
import { randomBytes } from "node:crypto";
import { v4 as uuidv4 } from "uuid";
import { execute } from "../../shell/data/db";
import { startRecordingPeer, type Answer, type RecordedRequest, type RecordingPeer, type ScriptedAnswer } from "../../shell/testing/recordingPeer.mjs";
import { KSEF_SETTING_SERVICE, ksefBaseUrlKey, type KsefEnvironment } from "../ksefConfig";
import { checkAgainstSchema, schemaOfXml } from "./ksefSchemas";

export const ROUTES = {
  session: "POST /api/online/Session/InitSigned",
  send: "POST /api/online/Invoice/Send",
  query: "GET /api/online/Query/Invoice/Sync",
} as const;

export interface AcceptedInvoice {
  ksefNumber: string;
  xml: string;
  sessionToken: string;
}

export interface KsefPeer {
  baseUrl: string;
  recording: RecordingPeer;
  accepted: AcceptedInvoice[];
  /** Scripted answers for a route, used in turn before the service answers again. */
  script(route: string, answers: Answer[]): void;
  /** An invoice the service holds for a buyer, issued on `date`. */
  receive(buyerNip: string, date: string, xml: string, ksefNumber?: string): string;
  /** Ends every open session (the next use gets 401). */
  expireSessions(): void;
  close(): Promise<void>;
}

const json = (status: number, body: unknown): ScriptedAnswer => ({ status, headers: { "content-type": "application/json" }, body });

/** A number of the service's form: seller NIP, date, two hex groups of six and a two-digit check. */
export function ksefNumberFor(nip: string, date: Date): string {
  const hex = randomBytes(7).toString("hex").toUpperCase();
  return `${nip}-${date.toISOString().slice(0, 10).replace(/-/g, "")}-${hex.slice(0, 6)}-${hex.slice(6, 12)}-${hex.slice(12, 14)}`;
}

function upoFor(invoice: AcceptedInvoice): string {
  const nip = invoice.ksefNumber.slice(0, 10);
  const number = /<P_2>([^<]*)<\/P_2>/.exec(invoice.xml)?.[1] ?? "";
  const issued = /<P_1>([^<]*)<\/P_1>/.exec(invoice.xml)?.[1] ?? "";
  const now = new Date().toISOString();
  return (
    '<?xml version="1.0" encoding="utf-8"?><Potwierdzenie xmlns="http://upo.schematy.mf.gov.pl/KSeF/v4-3">' +
    "<NazwaPodmiotuPrzyjmujacego>Ministerstwo Finansów</NazwaPodmiotuPrzyjmujacego>" +
    `<NumerReferencyjnySesji>${invoice.sessionToken}</NumerReferencyjnySesji>` +
    `<Uwierzytelnienie><IdKontekstu><Nip>${nip}</Nip></IdKontekstu><SkrotDokumentuUwierzytelniajacego>${randomBytes(32).toString("base64")}</SkrotDokumentuUwierzytelniajacego></Uwierzytelnienie>` +
    `<NazwaStrukturyLogicznej>Schemat_${schemaOfXml(invoice.xml)}_v1-0E.xsd</NazwaStrukturyLogicznej><KodFormularza>${schemaOfXml(invoice.xml)?.replace("(", " (")}</KodFormularza>` +
    `<Dokument><NipSprzedawcy>${nip}</NipSprzedawcy><NumerKSeFDokumentu>${invoice.ksefNumber}</NumerKSeFDokumentu><NumerFaktury>${number}</NumerFaktury>` +
    `<DataWystawieniaFaktury>${issued}</DataWystawieniaFaktury><DataPrzeslaniaDokumentu>${now}</DataPrzeslaniaDokumentu>` +
    `<DataNadaniaNumeruKSeF>${now}</DataNadaniaNumeruKSeF><SkrotDokumentu>${randomBytes(32).toString("base64")}</SkrotDokumentu><TrybWysylki>Online</TrybWysylki></Dokument>` +
    "</Potwierdzenie>"
  );
}

export async function startKsefPeer(options: { token: string; nip: string; sessionLifetimeMs?: number }): Promise<KsefPeer> {
  const sessions = new Map<string, number>();
  const accepted: AcceptedInvoice[] = [];
  const held: { buyerNip: string; date: string; xml: string; ksefNumber: string }[] = [];
  const lifetime = options.sessionLifetimeMs ?? 10 * 60_000;

  const sessionOf = (request: RecordedRequest): string | null => {
    const token = String(request.headers.authorization ?? "").replace(/^Bearer /, "");
    const until = sessions.get(token);
    return until !== undefined && until > Date.now() ? token : null;
  };

  const service = async (request: RecordedRequest): Promise<ScriptedAnswer> => {
    const route = `${request.method} ${request.path}`;
    if (request.method === "HEAD") return { status: 200 };
    if (route === ROUTES.session) {
      let nip: unknown;
      try {
        nip = (JSON.parse(request.body) as { nip?: unknown }).nip;
      } catch {
        return json(400, { error: "body is not JSON" });
      }
      if (request.headers.authorization !== `Bearer ${options.token}` || nip !== options.nip) return json(401, { error: "unknown token or NIP" });
      const hex = randomBytes(11).toString("hex").toUpperCase();
      const sessionToken = `${new Date().toISOString().slice(0, 10).replace(/-/g, "")}-SE-${hex.slice(0, 10)}-${hex.slice(10, 20)}-${hex.slice(20, 22)}`;
      sessions.set(sessionToken, Date.now() + lifetime);
      return json(200, { sessionToken, expiresAt: new Date(Date.now() + lifetime).toISOString() });
    }
    const session = sessionOf(request);
    if (!session) return json(401, { error: "no session" });
    if (route === ROUTES.send) {
      const schema = schemaOfXml(request.body);
      if (request.headers["content-type"] !== "application/xml" || !schema) return json(400, { error: "not an e-invoice of a known layout" });
      const verdict = await checkAgainstSchema(request.body, schema);
      if (!verdict.valid) return json(400, { error: verdict.reason });
      const ksefNumber = ksefNumberFor(/<NIP>(\d{10})<\/NIP>/.exec(request.body)![1], new Date());
      accepted.push({ ksefNumber, xml: request.body, sessionToken: session });
      return json(200, { referenceNumber: ksefNumber, timestamp: new Date().toISOString() });
    }
    if (route === ROUTES.query) {
      const { nip, dateFrom, dateTo } = request.query;
      const invoices = held.filter((h) => h.buyerNip === nip && h.date >= dateFrom && h.date <= dateTo).map((h) => ({ ksefNumber: h.ksefNumber, xml: h.xml }));
      return json(200, { invoices });
    }
    const upo = /^\/api\/online\/Invoice\/Upo\/(.+)$/.exec(request.path);
    if (request.method === "GET" && upo) {
      const invoice = accepted.find((a) => a.ksefNumber === decodeURIComponent(upo[1]));
      return invoice ? { status: 200, headers: { "content-type": "application/xml" }, body: upoFor(invoice) } : json(404, { error: "unknown number" });
    }
    return json(404, { error: "no such route" });
  };

  const recording = await startRecordingPeer({ fallback: service });
  return {
    baseUrl: recording.origin,
    recording,
    accepted,
    script: (route, answers) => recording.answer(route, [...answers, service]),
    receive(buyerNip, date, xml, ksefNumber) {
      // The service numbers an invoice after its seller's tax number.
      const seller = /<Podmiot1>.*?<NIP>(\d{10})<\/NIP>/.exec(xml)?.[1] ?? buyerNip;
      const number = ksefNumber ?? ksefNumberFor(seller, new Date(`${date}T12:00:00Z`));
      held.push({ buyerNip, date, xml, ksefNumber: number });
      return number;
    },
    expireSessions: () => sessions.clear(),
    close: () => recording.close(),
  };
}

/** Points an environment's base address at `baseUrl`. */
export async function useKsefBaseUrl(environment: KsefEnvironment, baseUrl: string): Promise<void> {
  await execute(
    `INSERT INTO integrations_config (id, service_name, config_key, config_value) VALUES (?, ?, ?, ?)
     ON CONFLICT (service_name, config_key) DO UPDATE SET config_value = excluded.config_value`,
    [uuidv4(), KSEF_SETTING_SERVICE, ksefBaseUrlKey(environment), baseUrl],
  );
}
