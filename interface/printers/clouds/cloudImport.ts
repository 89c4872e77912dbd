// Printers brought in from a linked cloud account or found on the local
// network, each printer with its endpoint in one transaction.
import { v4 as uuidv4 } from "uuid";
import { query, transaction, type TransactionStatement } from "../../shell/data/db";
import { getCloudToken, type CloudPlatform } from "./cloudAccounts";
import { listAnycubicPrinters, listBambuDevices, listPrusaPrinters } from "./cloudClient";

export interface CloudPrinter {
  cloudId: string;
  name: string;
  model: string | null;
  serial: string | null;
  ipAddress: string | null;
}

export interface DiscoveredPrinter {
  ip: string;
  port: number;
  name: string | null;
  model: string | null;
  serial: string | null;
  firmware_type: string;
}

const PLATFORM_IMPORT: Record<CloudPlatform, { firmware: string; slicer: string | null; brand: string; list: (token: string) => Promise<unknown[]> }> = {
  bambu_lab: { firmware: "bambu", slicer: "bambustudio", brand: "Bambu", list: listBambuDevices },
  prusa_connect: { firmware: "prusa_connect", slicer: "prusaslicer", brand: "Prusa", list: listPrusaPrinters },
  anycubic_cloud: { firmware: "anycubic", slicer: null, brand: "Anycubic", list: listAnycubicPrinters },
};

export const LAN_FIRMWARES = ["octoprint", "klipper", "bambu", "prusa_connect", "anycubic"];

const str = (v: unknown): string | null => (typeof v === "string" && v !== "" ? v : typeof v === "number" ? String(v) : null);

/** One platform's list entry in the common form; an entry without an id is refused. */
export function toCloudPrinter(platform: CloudPlatform, entry: unknown): CloudPrinter {
  const e = (typeof entry === "object" && entry !== null ? entry : {}) as Record<string, unknown>;
  const cloudId = str(platform === "bambu_lab" ? e.dev_id : e.id);
  if (!cloudId) throw new Error("printer without an id in the cloud's list");
  const bambu = platform === "bambu_lab";
  return {
    cloudId,
    name: str(e.name) ?? cloudId,
    model: str(e.model) ?? (bambu ? cloudId : null),
    serial: str(e.serial) ?? (bambu ? cloudId : null),
    ipAddress: bambu ? null : str(e.ip_address),
  };
}

export interface ImportOutcome {
  imported: number;
  skipped: number;
  errors: string[];
}

function endpointInsert(userId: string, printerId: string, fields: Record<string, string | number | null>): TransactionStatement {
  const row = { id: uuidv4(), user_id: userId, printer_id: printerId, enabled: 1, ...fields };
  const keys = Object.keys(row);
  return { sql: `INSERT INTO printer_endpoints (${keys.join(", ")}) VALUES (${keys.map(() => "?").join(", ")})`, params: Object.values(row) };
}

function printerInsert(userId: string, printerId: string, fields: Record<string, string | null>): TransactionStatement {
  const row = { id: printerId, user_id: userId, status: "free", ...fields };
  const keys = Object.keys(row);
  return { sql: `INSERT INTO printers (${keys.join(", ")}) VALUES (${keys.map(() => "?").join(", ")})`, params: Object.values(row) };
}

/** Brings the account's cloud printers in; one already present by serial only gains a missing endpoint. */
export async function importCloudPrinters(userId: string, accountId: string): Promise<ImportOutcome> {
  const accounts = await query<{ platform: CloudPlatform }>("SELECT platform FROM cloud_accounts WHERE id = ? AND user_id = ?", [accountId, userId]);
  const token = accounts.length ? await getCloudToken(userId, accountId) : null;
  if (!token) throw new Error("Token unavailable");
  const platform = accounts[0].platform;
  const rule = PLATFORM_IMPORT[platform];
  let printers: CloudPrinter[];
  try {
    printers = (await rule.list(token)).map((entry) => toCloudPrinter(platform, entry));
  } catch (error) {
    throw new Error(`Failed to fetch printer list: ${error instanceof Error ? error.message : String(error)}`, { cause: error });
  }
  const outcome: ImportOutcome = { imported: 0, skipped: 0, errors: [] };
  for (const printer of printers) {
    const endpoint = { firmware: rule.firmware, host: printer.ipAddress ?? "", cloud_account_id: accountId, cloud_id: printer.cloudId, default_slicer: rule.slicer };
    try {
      const present = printer.serial
        ? await query<{ id: string; endpoints: number }>(
            "SELECT p.id, (SELECT COUNT(*) FROM printer_endpoints e WHERE e.printer_id = p.id) AS endpoints FROM printers p WHERE p.user_id = ? AND p.serial_number = ? ORDER BY p.created_at, p.id LIMIT 1",
            [userId, printer.serial],
          )
        : [];
      if (present.length > 0) {
        if (Number(present[0].endpoints) === 0) await transaction([endpointInsert(userId, present[0].id, endpoint)]);
        outcome.skipped += 1;
        continue;
      }
      const id = uuidv4();
      await transaction([
        printerInsert(userId, id, { name: printer.name, brand: rule.brand, model: printer.model, serial_number: printer.serial }),
        endpointInsert(userId, id, { ...endpoint, serial: printer.serial }),
      ]);
      outcome.imported += 1;
    } catch (error) {
      outcome.errors.push(`${printer.name}: ${error instanceof Error ? error.message : String(error)}`);
    }
  }
  return outcome;
}

/** Adds a printer found on the network with its endpoint; gives the new printer's id. */
export async function importLanPrinter(userId: string, found: DiscoveredPrinter): Promise<string> {
  if (!/^\d{1,3}(\.\d{1,3}){3}$/.test(found.ip)) throw new Error(`Not an IPv4 address: ${found.ip}`);
  const id = uuidv4();
  const firmware = LAN_FIRMWARES.includes(found.firmware_type) ? found.firmware_type : "octoprint";
  await transaction([
    printerInsert(userId, id, { name: found.name || `LAN ${found.ip}`, model: found.model || null }),
    endpointInsert(userId, id, { firmware, host: found.ip }),
  ]);
  return id;
}
