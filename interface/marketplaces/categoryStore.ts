// The one store of cached category trees (marketplace_categories), shared by
// every adapter and the category fetcher. Rows are many, so they go in
// multi-row statements inside one transaction.
import { v4 as uuidv4 } from "uuid";
import { query, transaction, type SqlValue, type TransactionStatement } from "../shell/data/db";
import type { CategoryNode } from "./types";

/** Nodes per multi-row statement (11 values each stays well under the bound on parameters). */
export const CATEGORY_BATCH = 500;

const COLUMNS = "id, platform, marketplace_id, external_id, parent_external_id, name, full_path, level, is_leaf, metadata_json, cached_at";

const metadataJson = (node: CategoryNode): string | null =>
  node.metadata === undefined || node.metadata === null ? null : JSON.stringify(node.metadata);

function batches<T>(items: readonly T[], size: number): T[][] {
  const out: T[][] = [];
  for (let i = 0; i < items.length; i += size) out.push(items.slice(i, i + size));
  return out;
}

/**
 * Stores the nodes under (platform, marketplace key), keeping the row of a
 * node already cached (matched on its external id) and updating it in place.
 */
export async function upsertCategoryNodes(platform: string, marketplaceId: string, nodes: readonly CategoryNode[], now: Date = new Date()): Promise<void> {
  if (nodes.length === 0) return;
  const cachedAt = now.toISOString();
  const statements: TransactionStatement[] = batches(nodes, CATEGORY_BATCH).map((batch) => ({
    sql: `INSERT INTO marketplace_categories (${COLUMNS}) VALUES ${batch.map(() => "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)").join(", ")}
          ON CONFLICT (platform, marketplace_id, external_id) DO UPDATE SET
            parent_external_id = excluded.parent_external_id, name = excluded.name, full_path = excluded.full_path,
            level = excluded.level, is_leaf = excluded.is_leaf, metadata_json = excluded.metadata_json,
            cached_at = excluded.cached_at`,
    params: batch.flatMap((node): SqlValue[] => [
      uuidv4(), platform, marketplaceId, node.externalId, node.parentId, node.name, node.fullPath, node.level,
      node.isLeaf ? 1 : 0, metadataJson(node), cachedAt,
    ]),
  }));
  await transaction(statements);
}

/**
 * Replaces the cache of (platform, key) with the nodes, new ids and the
 * database clock; all in one transaction, so a failure keeps the old cache.
 * `onBatch` hears the number stored after each batch.
 */
export async function replaceCategoryCache(
  platform: string,
  marketplaceId: string,
  nodes: readonly CategoryNode[],
  onBatch?: (saved: number) => void,
): Promise<number> {
  const parts = batches(nodes, CATEGORY_BATCH);
  const statements: TransactionStatement[] = [
    { sql: "DELETE FROM marketplace_categories WHERE platform = ? AND marketplace_id = ?", params: [platform, marketplaceId] },
    ...parts.map((batch) => ({
      sql: `INSERT OR REPLACE INTO marketplace_categories (${COLUMNS}) VALUES ${batch.map(() => "(?, ?, ?, ?, ?, ?, ?, ?, ?, ?, datetime('now'))").join(", ")}`,
      params: batch.flatMap((node): SqlValue[] => [
        uuidv4(), platform, marketplaceId, node.externalId, node.parentId, node.name, node.fullPath, node.level,
        node.isLeaf ? 1 : 0, metadataJson(node),
      ]),
    })),
  ];
  let saved = 0;
  await transaction(statements, (index) => {
    if (index === 0) return;
    saved += parts[index - 1].length;
    onBatch?.(saved);
  });
  return saved;
}

interface NodeRow {
  external_id: string;
  parent_external_id: string | null;
  name: string;
  full_path: string;
  level: number;
  is_leaf: number;
  metadata_json: string | null;
  [column: string]: SqlValue;
}

function parseMetadata(text: string | null): unknown {
  if (text === null) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** The cached tree of (platform, key), shallow levels first, then by name. */
export async function readCachedTree(platform: string, marketplaceId: string, withMetadata = false): Promise<CategoryNode[]> {
  const rows = await query<NodeRow>(
    `SELECT external_id, parent_external_id, name, full_path, level, is_leaf, metadata_json FROM marketplace_categories
      WHERE platform = ? AND marketplace_id = ? ORDER BY level ASC, name ASC`,
    [platform, marketplaceId],
  );
  return rows.map((row) => {
    const node: CategoryNode = {
      externalId: row.external_id,
      parentId: row.parent_external_id || null,
      name: row.name,
      fullPath: row.full_path,
      level: Number(row.level),
      isLeaf: Number(row.is_leaf) === 1,
    };
    if (withMetadata) node.metadata = parseMetadata(row.metadata_json);
    return node;
  });
}

/** The cached level and path of one node, or null. */
export async function cachedNodePlace(platform: string, marketplaceId: string, externalId: string): Promise<{ level: number; fullPath: string } | null> {
  const rows = await query<{ level: number; full_path: string }>(
    "SELECT level, full_path FROM marketplace_categories WHERE platform=? AND marketplace_id=? AND external_id=?",
    [platform, marketplaceId, externalId],
  );
  return rows[0] ? { level: Number(rows[0].level), fullPath: rows[0].full_path } : null;
}
