// The connections page's own rows: a connection per platform with its
// credentials sealed, its sync interval and last sync, and the local sync settings.
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../../shell/data/db";
import { requireModuleLevel } from "../../shell/permissions/permissions";
import { sealSecret } from "../../shell/secrets";

export const CONNECTION_PLATFORMS = [
  { marketplace: "allegro", label: "Allegro" },
  { marketplace: "amazon", label: "Amazon" },
  { marketplace: "etsy", label: "Etsy" },
] as const;
export type ConnectionPlatform = (typeof CONNECTION_PLATFORMS)[number]["marketplace"];
export type ConnectionStatus = "connected" | "authentication_failed" | "unreachable" | "not_configured";

export interface ConnectionSummary {
  marketplace: ConnectionPlatform;
  label: string;
  status: ConnectionStatus;
  syncIntervalMinutes: number;
  lastSyncAt: string | null;
}

const STORED_STATUS: Record<string, ConnectionStatus> = { connected: "connected", auth_failed: "authentication_failed", unreachable: "unreachable" };

export async function loadConnectionSummaries(userId: string): Promise<ConnectionSummary[]> {
  return Promise.all(CONNECTION_PLATFORMS.map(async ({ marketplace, label }) => {
    const [row] = await query<{ status: string | null; sync_interval_minutes: number | null; last_sync_at: string | null }>(
      "SELECT status, sync_interval_minutes, last_sync_at FROM marketplace_connections WHERE marketplace = ? AND user_id = ? LIMIT 1",
      [marketplace, userId],
    );
    return {
      marketplace, label,
      status: (row?.status && STORED_STATUS[row.status]) || "not_configured",
      syncIntervalMinutes: row?.sync_interval_minutes ? Number(row.sync_interval_minutes) : 15,
      lastSyncAt: row?.last_sync_at ?? null,
    };
  }));
}

/** Replaces the platform's connection whole (interval back to 15, no last sync); the credentials go in sealed. */
export async function saveConnection(userId: string, marketplace: ConnectionPlatform, credentials: Record<string, string>, tested: string): Promise<void> {
  await requireModuleLevel(userId, "marketplace", "edit");
  const [existing] = await query<{ id: string }>("SELECT id FROM marketplace_connections WHERE user_id = ? AND marketplace = ? LIMIT 1", [userId, marketplace]);
  await execute(
    `INSERT OR REPLACE INTO marketplace_connections (id, user_id, marketplace, credentials_encrypted, status, sync_interval_minutes, created_at)
     VALUES (?, ?, ?, ?, ?, 15, datetime('now'))`,
    [existing?.id ?? uuidv4(), userId, marketplace, await sealSecret(JSON.stringify(credentials)), tested === "connected" ? "connected" : "disconnected"],
  );
}

export async function saveSyncInterval(userId: string, minutes: number): Promise<void> {
  await requireModuleLevel(userId, "marketplace", "edit");
  await execute("UPDATE marketplace_connections SET sync_interval_minutes = ? WHERE user_id = ?", [minutes, userId]);
}

/** After an import that did not fail as a batch: the platform's connection is stamped. */
export async function stampLastSync(userId: string, marketplace: string): Promise<void> {
  await execute("UPDATE marketplace_connections SET last_sync_at = datetime('now') WHERE marketplace = ? AND user_id = ?", [marketplace, userId]);
}

export const SYNC_INTERVALS = [
  [5, "5 min"], [15, "15 min"], [30, "30 min"], [60, "1h"], [120, "2h"], [360, "6h"], [720, "12h"], [1440, "24h"],
] as const;

export interface SyncSettings {
  autoSync: boolean;
  intervalMinutes: number;
}

export function readSyncSettings(storage: Pick<Storage, "getItem"> = localStorage): SyncSettings {
  const minutes = Number.parseInt(storage.getItem("marketplace_sync_interval") ?? "", 10);
  return { autoSync: storage.getItem("marketplace_auto_sync") === "1", intervalMinutes: Number.isFinite(minutes) ? minutes : 30 };
}

export function writeSyncSettings(settings: SyncSettings, storage: Pick<Storage, "setItem"> = localStorage): void {
  storage.setItem("marketplace_auto_sync", settings.autoSync ? "1" : "0");
  storage.setItem("marketplace_sync_interval", String(settings.intervalMinutes));
}
