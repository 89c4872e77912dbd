// eBay's category taxonomy: the default tree to level 2, subtrees three
// levels deep on demand, and the aspects of a category.
import { freshAccount, needsRefreshByMinute, readAccountMetadata, metadataText } from "../accounts";
import { cachedNodePlace, readCachedTree, upsertCategoryNodes } from "../categoryStore";
import type { CategoryAttribute, CategoryNode, MarketplaceAccount } from "../types";
import { EBAY_DEFAULT_MARKETPLACE, ebayDefaultTreeId, ebayTaxonomyGet } from "./ebayApi";
import { refreshEbayToken } from "./ebayAuth";

interface EbayTreeNode {
  category?: { categoryId?: string; categoryName?: string };
  leafCategoryTreeNode?: boolean;
  childCategoryTreeNodes?: EbayTreeNode[];
}

export const freshEbayAccount = (account: MarketplaceAccount, now: Date = new Date()) =>
  freshAccount(account, needsRefreshByMinute, (a) => refreshEbayToken(a, () => now), now);

/** The cache key: the given marketplace, else the account's, else EBAY_US. */
export const ebayCacheKey = (account: MarketplaceAccount, marketplaceId?: string | null) =>
  marketplaceId || metadataText(readAccountMetadata(account), "marketplace_id") || EBAY_DEFAULT_MARKETPLACE;

/** Depth first, parents before children, down to `deepest`. */
export function flattenEbayNode(node: EbayTreeNode, parentId: string | null, level: number, path: string[], deepest: number, out: CategoryNode[]): void {
  const id = String(node.category?.categoryId ?? "");
  const name = String(node.category?.categoryName ?? "");
  const names = [...path, name];
  out.push({ externalId: id, parentId, name, fullPath: names.join(" > "), level, isLeaf: node.leafCategoryTreeNode === true });
  if (level >= deepest) return;
  for (const child of node.childCategoryTreeNodes ?? []) flattenEbayNode(child, id, level + 1, names, deepest, out);
}

export async function syncEbayCategoryTree(account: MarketplaceAccount, marketplaceId?: string): Promise<CategoryNode[]> {
  const fresh = await freshEbayAccount(account);
  const treeId = await ebayDefaultTreeId(fresh);
  const tree = await ebayTaxonomyGet<{ rootCategoryNode?: EbayTreeNode } | null>(fresh, `/commerce/taxonomy/v1/category_tree/${encodeURIComponent(treeId)}`);
  const key = ebayCacheKey(fresh, marketplaceId);
  const nodes: CategoryNode[] = [];
  for (const child of tree?.rootCategoryNode?.childCategoryTreeNodes ?? []) flattenEbayNode(child, null, 0, [], 2, nodes);
  await upsertCategoryNodes("ebay", key, nodes);
  return nodes;
}

/** The three levels below a category, placed under its cached level and path. */
export async function fetchEbayCategorySubtree(account: MarketplaceAccount, categoryId: string, marketplaceId?: string): Promise<CategoryNode[]> {
  const treeId = await ebayDefaultTreeId(account);
  const reply = await ebayTaxonomyGet<{ categorySubtreeNode?: EbayTreeNode } | null>(
    account,
    `/commerce/taxonomy/v1/category_tree/${encodeURIComponent(treeId)}/get_category_subtree?category_id=${encodeURIComponent(categoryId)}`,
  );
  const key = ebayCacheKey(account, marketplaceId);
  const place = await cachedNodePlace("ebay", key, categoryId);
  const base = place?.level ?? 0;
  const root = reply?.categorySubtreeNode;
  const basePath = place ? place.fullPath.split(" > ") : [String(root?.category?.categoryName ?? "")];
  const nodes: CategoryNode[] = [];
  for (const child of root?.childCategoryTreeNodes ?? []) flattenEbayNode(child, categoryId, base + 1, basePath, base + 3, nodes);
  await upsertCategoryNodes("ebay", key, nodes);
  return nodes;
}

export const ebayCategoryTree = (marketplaceId?: string) => readCachedTree("ebay", marketplaceId || EBAY_DEFAULT_MARKETPLACE);

interface EbayAspect {
  localizedAspectName?: string;
  aspectValues?: { localizedValue?: string }[];
  aspectConstraint?: { aspectDataType?: string; aspectRequired?: boolean };
}

function aspectType(aspect: EbayAspect): string {
  if (aspect.aspectValues?.length) return "dictionary";
  const kind = String(aspect.aspectConstraint?.aspectDataType ?? "").toUpperCase();
  if (kind === "INTEGER" || kind === "INT") return "integer";
  if (kind === "NUMBER" || kind === "DOUBLE") return "float";
  return "string";
}

export function ebayAspectsToAttributes(aspects: readonly EbayAspect[]): CategoryAttribute[] {
  const out: CategoryAttribute[] = [];
  for (const aspect of aspects) {
    const name = String(aspect.localizedAspectName ?? "").trim();
    if (!name) continue;
    const values = (aspect.aspectValues ?? [])
      .map((v) => String(v.localizedValue ?? "").trim())
      .filter(Boolean)
      .map((value) => ({ id: value, value }));
    const attribute: CategoryAttribute = { id: name, name, type: aspectType(aspect), required: aspect.aspectConstraint?.aspectRequired === true };
    if (values.length) attribute.values = values;
    out.push(attribute);
  }
  return out;
}

export async function ebayCategoryAttributes(categoryId: string, account?: MarketplaceAccount | null): Promise<CategoryAttribute[]> {
  if (!account) return [];
  const fresh = await freshEbayAccount(account);
  const treeId = await ebayDefaultTreeId(fresh);
  const reply = await ebayTaxonomyGet<{ aspects?: EbayAspect[] } | null>(
    fresh,
    `/commerce/taxonomy/v1/category_tree/${encodeURIComponent(treeId)}/get_item_aspects_for_category?category_id=${encodeURIComponent(categoryId)}`,
  );
  return ebayAspectsToAttributes(reply?.aspects ?? []);
}
