// Questions over the cached category trees: text search, children, one node,
// the chain to the root, leaves, and the size and age of the cache. All work
// on one platform across all its marketplace keys.
import { query, type SqlValue } from "../shell/data/db";
import { containsPattern } from "../shell/drawer/notifications";

export interface CachedCategory {
  id: string;
  platform: string;
  externalId: string;
  parentExternalId: string | null;
  name: string;
  fullPath: string;
  level: number;
  isLeaf: boolean;
  cachedAt: string;
}

const COLUMNS = "id, platform, external_id, parent_external_id, name, full_path, level, is_leaf, cached_at";

interface CategoryRow {
  id: string;
  platform: string;
  external_id: string;
  parent_external_id: string | null;
  name: string;
  full_path: string;
  level: number;
  is_leaf: number;
  cached_at: string;
  [column: string]: SqlValue;
}

const toCached = (row: CategoryRow): CachedCategory => ({
  id: row.id,
  platform: row.platform,
  externalId: row.external_id,
  parentExternalId: row.parent_external_id ? row.parent_external_id : null,
  name: row.name,
  fullPath: row.full_path,
  level: Number(row.level),
  isLeaf: Number(row.is_leaf) === 1,
  cachedAt: row.cached_at,
});

const select = async (where: string, params: SqlValue[], tail: string) =>
  (await query<CategoryRow>(`SELECT ${COLUMNS} FROM marketplace_categories WHERE platform = ? AND ${where} ${tail}`, params)).map(toCached);

// The typed text's own "%" and "_" are literal, as in the other searches.
const MATCHES = "(name LIKE ? ESCAPE '\\' OR full_path LIKE ? ESCAPE '\\')";

/** Names or paths containing the text, shallow first. */
export const searchCategories = (platform: string, text: string, limit = 50) =>
  select(MATCHES, [platform, containsPattern(text), containsPattern(text), limit], "ORDER BY level, name LIMIT ?");

export const getCategoryChildren = (platform: string, parentExternalId?: string | null) =>
  parentExternalId
    ? select("parent_external_id = ?", [platform, parentExternalId], "ORDER BY name ASC")
    : select("(parent_external_id IS NULL OR parent_external_id = '')", [platform], "ORDER BY name ASC");

export async function getCategoryByExternalId(platform: string, externalId: string): Promise<CachedCategory | null> {
  return (await select("external_id = ?", [platform, externalId], "LIMIT 1"))[0] ?? null;
}

/** The chain from the root to the node; a loop in the parent links ends the chain where it closes. */
export async function getCategoryBreadcrumb(platform: string, externalId: string): Promise<CachedCategory[]> {
  const chain: CachedCategory[] = [];
  const visited = new Set<string>();
  let id: string | null = externalId;
  while (id && !visited.has(id)) {
    visited.add(id);
    const node: CachedCategory | null = await getCategoryByExternalId(platform, id);
    if (!node) break;
    chain.unshift(node);
    id = node.parentExternalId;
  }
  return chain;
}

/** Row count and the newest cached instant, both clock forms compared as instants. */
export async function getCategoryCacheInfo(platform: string): Promise<{ count: number; lastCachedAt: string | null }> {
  const rows = await query<{ cnt: number; last_cached: string | null }>(
    `SELECT COUNT(*) AS cnt,
            (SELECT cached_at FROM marketplace_categories WHERE platform = ? ORDER BY julianday(cached_at) DESC LIMIT 1) AS last_cached
       FROM marketplace_categories WHERE platform = ?`,
    [platform, platform],
  );
  return { count: Number(rows[0]?.cnt ?? 0), lastCachedAt: rows[0]?.last_cached ?? null };
}

export const getLeafCategories = (platform: string, text?: string, limit = 100) =>
  text
    ? select(`is_leaf = 1 AND ${MATCHES}`, [platform, containsPattern(text), containsPattern(text), limit], "ORDER BY full_path ASC LIMIT ?")
    : select("is_leaf = 1", [platform, limit], "ORDER BY full_path ASC LIMIT ?");
