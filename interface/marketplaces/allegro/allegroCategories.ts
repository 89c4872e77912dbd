// Allegro's sale categories: a breadth-first walk to level 2, children on
// demand, and the parameters of a category.
import { cachedNodePlace, readCachedTree, upsertCategoryNodes } from "../categoryStore";
import { errorText, type CategoryAttribute, type CategoryNode, type MarketplaceAccount } from "../types";
import { allegroCall, freshAllegroAccount } from "./allegroApi";

export const ALLEGRO_DEFAULT_KEY = "default";

interface AllegroCategory {
  id: string;
  name: string;
  leaf?: boolean;
  options?: unknown;
  parent?: { id?: string } | null;
}

async function categoriesUnder(account: MarketplaceAccount, parentId?: string): Promise<AllegroCategory[]> {
  const reply = await allegroCall<{ categories?: AllegroCategory[] } | null>(account, "/sale/categories", {
    query: parentId === undefined ? undefined : { "parent.id": parentId },
  });
  return Array.isArray(reply?.categories) ? reply.categories : [];
}

export async function syncAllegroCategoryTree(account: MarketplaceAccount, marketplaceId = ALLEGRO_DEFAULT_KEY): Promise<CategoryNode[]> {
  const fresh = await freshAllegroAccount(account);
  const queue: { category: AllegroCategory; parentId: string | null; level: number; path: string[] }[] = (
    await categoriesUnder(fresh)
  ).map((category) => ({ category, parentId: null, level: 0, path: [category.name] }));
  const nodes: CategoryNode[] = [];
  // A parent loop in a faulty reply would walk for ever; each id is walked once.
  const seen = new Set<string>();
  while (queue.length) {
    const { category, parentId, level, path } = queue.shift()!;
    if (seen.has(String(category.id))) continue;
    seen.add(String(category.id));
    nodes.push({
      externalId: String(category.id), parentId, name: category.name, fullPath: path.join(" > "), level,
      isLeaf: category.leaf === true, metadata: category.options ?? null,
    });
    if (category.leaf === true || level >= 2) continue;
    try {
      for (const child of await categoriesUnder(fresh, String(category.id))) {
        queue.push({ category: child, parentId: String(category.id), level: level + 1, path: [...path, child.name] });
      }
    } catch (error) {
      console.warn(`[Allegro] Failed to fetch children of ${category.id}:`, errorText(error));
    }
  }
  await upsertCategoryNodes("allegro", marketplaceId, nodes);
  return allegroCategoryTree(marketplaceId);
}

export async function fetchAllegroCategoryChildren(account: MarketplaceAccount, parentId: string, marketplaceId = ALLEGRO_DEFAULT_KEY): Promise<CategoryNode[]> {
  const parent = await cachedNodePlace("allegro", marketplaceId, parentId);
  const basePath = parent?.fullPath ?? "";
  const level = (parent?.level ?? 0) + 1;
  const nodes = (await categoriesUnder(account, parentId)).map((child) => ({
    externalId: String(child.id), parentId, name: child.name, fullPath: basePath ? `${basePath} > ${child.name}` : child.name,
    level, isLeaf: child.leaf === true, metadata: child.options ?? null,
  }));
  await upsertCategoryNodes("allegro", marketplaceId, nodes);
  return nodes;
}

export const allegroCategoryTree = (marketplaceId = ALLEGRO_DEFAULT_KEY) => readCachedTree("allegro", marketplaceId || ALLEGRO_DEFAULT_KEY, true);

interface AllegroParameter {
  id: string;
  name: string;
  type: string;
  required?: boolean;
  dictionary?: { id: string; value: string }[];
}

export async function allegroCategoryAttributes(categoryId: string, account?: MarketplaceAccount | null): Promise<CategoryAttribute[]> {
  if (!account) return [];
  const fresh = await freshAllegroAccount(account);
  const reply = await allegroCall<{ parameters?: AllegroParameter[] } | null>(fresh, `/sale/categories/${encodeURIComponent(categoryId)}/parameters`);
  return (reply?.parameters ?? []).map((p) => ({
    id: String(p.id), name: p.name, type: p.type, required: p.required === true,
    ...(p.dictionary ? { values: p.dictionary.map((d) => ({ id: String(d.id), value: d.value })) } : {}),
  }));
}
