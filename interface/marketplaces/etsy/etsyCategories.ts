// Etsy's seller taxonomy, cached whole under the fixed key "etsy".
import { readCachedTree, upsertCategoryNodes } from "../categoryStore";
import { leadingInteger } from "../listingText";
import type { CategoryAttribute, CategoryNode, MarketplaceAccount } from "../types";
import { etsyCall, freshEtsyAccount } from "./etsyApi";

export const ETSY_CACHE_KEY = "etsy";

interface EtsyTaxonomyNode {
  id: number | string;
  name?: string;
  children?: EtsyTaxonomyNode[];
}

export function flattenEtsyNodes(nodes: readonly EtsyTaxonomyNode[], parentId: string | null, level: number, path: string[], out: CategoryNode[]): void {
  for (const node of nodes) {
    const id = String(node.id);
    const names = [...path, String(node.name ?? "")];
    const children = node.children ?? [];
    out.push({ externalId: id, parentId, name: String(node.name ?? ""), fullPath: names.join(" > "), level, isLeaf: children.length === 0 });
    flattenEtsyNodes(children, id, level + 1, names, out);
  }
}

export async function syncEtsyCategoryTree(account: MarketplaceAccount): Promise<CategoryNode[]> {
  const fresh = await freshEtsyAccount(account);
  const reply = await etsyCall<{ results?: EtsyTaxonomyNode[] } | null>(fresh, "/seller-taxonomy/nodes");
  const nodes: CategoryNode[] = [];
  flattenEtsyNodes(reply?.results ?? [], null, 0, [], nodes);
  await upsertCategoryNodes("etsy", ETSY_CACHE_KEY, nodes);
  return nodes;
}

/** Whatever marketplace is asked for, the Etsy tree is the one cached under "etsy". */
export const etsyCategoryTree = (_marketplaceId?: string) => readCachedTree("etsy", ETSY_CACHE_KEY);

interface EtsyProperty {
  property_id?: number | string;
  id?: number | string;
  name?: string;
  display_name?: string;
  supports_attributes?: boolean;
  is_required?: boolean;
  required?: boolean;
  possible_values?: { value_id?: number | string; id?: number | string; name?: string; display_name?: string }[];
}

const present = (v: unknown) => v !== undefined && v !== null && v !== "";

export function etsyPropertiesToAttributes(properties: readonly EtsyProperty[]): CategoryAttribute[] {
  const out: CategoryAttribute[] = [];
  for (const p of properties) {
    if (p.supports_attributes === false) continue;
    const rawId = [p.property_id, p.id, p.name].find(present);
    const id = rawId === undefined ? "" : String(rawId);
    const name = String([p.display_name, p.name, rawId].find(present) ?? "").trim();
    if (!id || !name) continue;
    const values = (p.possible_values ?? [])
      .map((v) => {
        const value = String([v.display_name, v.name].find(present) ?? "").trim();
        return { id: String([v.value_id, v.id].find(present) ?? value), value };
      })
      .filter((v) => v.value);
    const attribute: CategoryAttribute = { id, name, type: values.length ? "dictionary" : "string", required: Boolean(p.is_required ?? p.required) };
    if (values.length) attribute.values = values;
    out.push(attribute);
  }
  return out;
}

export async function etsyCategoryAttributes(categoryId: string, account?: MarketplaceAccount | null): Promise<CategoryAttribute[]> {
  if (!account) return [];
  const fresh = await freshEtsyAccount(account);
  const taxonomyId = leadingInteger(categoryId);
  if (taxonomyId === null) return [];
  const reply = await etsyCall<{ results?: EtsyProperty[] } | null>(fresh, `/seller-taxonomy/nodes/${taxonomyId}/properties`);
  return etsyPropertiesToAttributes(reply?.results ?? []);
}
