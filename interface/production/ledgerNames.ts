// The names a movement's ids stand for: the item (a model or a filament of the account) and its
// warehouses, read in one go for a list of movements.
import { query } from "../shell/data/db";
import type { MovementRecord } from "./movementRules";

const IDS_PER_READ = 500;

/** Names by id: the account's filaments and models (the items movements name) and its warehouses. */
export interface LedgerNames {
  items: Map<string, string>;
  warehouses: Map<string, string>;
}

export const noLedgerNames = (): LedgerNames => ({ items: new Map(), warehouses: new Map() });

async function namesOf(userId: string, table: "filaments" | "models" | "warehouses", ids: readonly string[], into: Map<string, string>) {
  for (let at = 0; at < ids.length; at += IDS_PER_READ) {
    const part = ids.slice(at, at + IDS_PER_READ);
    const rows = await query<{ id: string; name: string | null }>(
      `SELECT id, name FROM ${table} WHERE user_id = ? AND id IN (${part.map(() => "?").join(", ")})`, [userId, ...part]);
    for (const r of rows) if (r.name) into.set(r.id, r.name);
  }
}

/** The names the movements refer to, read for the account. */
export async function ledgerNames(userId: string, movements: readonly MovementRecord[]): Promise<LedgerNames> {
  const items = [...new Set(movements.map((m) => m.itemId))];
  const warehouses = [...new Set(movements.flatMap((m) => [m.sourceWarehouseId, m.destWarehouseId]).filter((id): id is string => !!id))];
  const names = noLedgerNames();
  await namesOf(userId, "models", items, names.items);
  await namesOf(userId, "filaments", items, names.items);
  await namesOf(userId, "warehouses", warehouses, names.warehouses);
  return names;
}
