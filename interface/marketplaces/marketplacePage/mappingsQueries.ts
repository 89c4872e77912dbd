// SKU mappings and the imported items that have none, a page at a time with
// the search in SQL, and resolving an item's SKU to a model.
import { v4 as uuidv4 } from "uuid";
import { query, queryPaginated, transaction } from "../../shell/data/db";
import { orderBy, textColumn, type ListOrder, type ListSort } from "../../shell/data/listOrder";
import { containsAny } from "../../shell/data/textSearch";
import { requireModuleLevel } from "../../shell/permissions/permissions";

export interface SkuMappingRow {
  id: string;
  external_sku: string;
  marketplace: string;
  model_id: string | null;
  model_name: string | null;
  [key: string]: unknown;
}

export interface UnmappedItem {
  order_item_id: string;
  sku: string | null;
  name: string | null;
  marketplace: string;
  order_external_id: string | null;
  [key: string]: unknown;
}

/** The orders the mappings' table offers; by marketplace and SKU otherwise. */
export const SKU_MAPPING_ORDER: ListOrder = {
  columns: { marketplace: "s.marketplace", external_sku: textColumn("s.external_sku"), model_name: textColumn("m.name") },
  unsorted: "s.marketplace, s.external_sku, s.id",
};

/** The account's mappings; a search that is blank once trimmed shows all, else matches SKU, model or marketplace as typed. */
export function pageSkuMappings(userId: string, search: string, page: number, pageSize: number, sort: ListSort | null = null) {
  const found = search.trim() !== "" ? containsAny(["s.external_sku", "m.name", "s.marketplace"], search) : null;
  return queryPaginated<SkuMappingRow>(
    `SELECT s.id, s.external_sku, s.marketplace, s.model_id, m.name AS model_name
       FROM sku_mappings s LEFT JOIN models m ON m.id = s.model_id AND m.user_id = s.user_id
      WHERE s.user_id = ?${found ? ` AND ${found.sql}` : ""}${orderBy(SKU_MAPPING_ORDER, sort)}`,
    [userId, ...(found?.params ?? [])],
    page, pageSize,
  );
}

const UNMAPPED = `FROM order_items i JOIN orders o ON o.id = i.order_id
  WHERE o.user_id = ? AND i.model_id IS NULL AND o.marketplace IS NOT NULL`;

export const UNMAPPED_ORDER: ListOrder = {
  columns: { marketplace: "o.marketplace", sku: textColumn("i.sku"), name: textColumn("i.description"), order_external_id: "o.external_id" },
  unsorted: "o.marketplace, i.sku, i.id",
};

export const pageUnmappedItems = (userId: string, page: number, pageSize: number, sort: ListSort | null = null) =>
  queryPaginated<UnmappedItem>(
    `SELECT i.id AS order_item_id, i.sku, i.description AS name, o.marketplace, o.external_id AS order_external_id ${UNMAPPED}${orderBy(UNMAPPED_ORDER, sort)}`,
    [userId], page, pageSize,
  );

export async function countUnmappedItems(userId: string): Promise<number> {
  const [row] = await query<{ n: number }>(`SELECT COUNT(*) AS n ${UNMAPPED}`, [userId]);
  return Number(row?.n ?? 0);
}

export const listAccountModels = (userId: string) =>
  query<{ id: string; name: string }>("SELECT id, name FROM models WHERE user_id = ? ORDER BY name", [userId]);

/**
 * Maps the item's SKU on its marketplace to the model (replacing an earlier
 * mapping of the account), and gives every still unmapped item of that SKU
 * on that marketplace the model, in one transaction.
 */
export async function resolveUnmapped(userId: string, item: Pick<UnmappedItem, "sku" | "marketplace">, modelId: string): Promise<void> {
  await requireModuleLevel(userId, "marketplace", "edit");
  const [model] = await query("SELECT id FROM models WHERE id = ? AND user_id = ?", [modelId, userId]);
  if (!model) throw new Error("Model not found");
  const sku = item.sku ?? "";
  await transaction([
    {
      sql: "INSERT OR REPLACE INTO sku_mappings (id, user_id, marketplace, external_sku, model_id, created_at) VALUES (?, ?, ?, ?, ?, datetime('now'))",
      params: [uuidv4(), userId, item.marketplace, sku, modelId],
    },
    {
      sql: `UPDATE order_items SET model_id = ? WHERE sku = ? AND model_id IS NULL
              AND order_id IN (SELECT id FROM orders WHERE user_id = ? AND marketplace = ?)`,
      params: [modelId, sku, userId, item.marketplace],
    },
  ]);
}
