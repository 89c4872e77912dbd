// The account's keyword rules: reading, writing and seeding the defaults.
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../../shell/data/db";
import { DEFAULT_RULES } from "./defaultRules";

export interface CategoryRule {
  id: string;
  platform: string;
  marketplaceId: string | null;
  keywords: string;
  categoryExternalId: string;
  categoryFullPath: string | null;
  priority: number;
  matchCount: number;
  confidence: number;
}

interface RuleRow {
  id: string;
  platform: string;
  marketplace_id: string | null;
  keywords: string;
  category_external_id: string;
  category_full_path: string | null;
  priority: number | null;
  match_count: number | null;
  confidence: number | null;
  [column: string]: string | number | null;
}

export async function loadRules(userId: string): Promise<CategoryRule[]> {
  const rows = await query<RuleRow>(
    `SELECT id, platform, marketplace_id, keywords, category_external_id, category_full_path, priority, match_count, confidence
       FROM category_rules WHERE user_id = ? ORDER BY priority DESC`,
    [userId],
  );
  return rows.map((r) => ({
    id: r.id,
    platform: r.platform,
    marketplaceId: r.marketplace_id,
    keywords: r.keywords,
    categoryExternalId: r.category_external_id,
    categoryFullPath: r.category_full_path,
    priority: Number(r.priority ?? 0),
    matchCount: Number(r.match_count ?? 0),
    confidence: r.confidence === null ? 0.5 : Number(r.confidence),
  }));
}

export async function createRule(
  userId: string,
  platform: string,
  keywords: string,
  categoryExternalId: string,
  categoryFullPath: string | null,
  priority = 0,
): Promise<string> {
  const id = uuidv4();
  await execute(
    `INSERT INTO category_rules (id, user_id, platform, keywords, category_external_id, category_full_path, priority)
     VALUES (?, ?, ?, ?, ?, ?, ?)`,
    [id, userId, platform, keywords, categoryExternalId, categoryFullPath, priority],
  );
  return id;
}

/** Rewrites a rule of the account; another account's rule is left alone. */
export async function updateRule(
  ruleId: string,
  keywords: string,
  categoryExternalId: string,
  categoryFullPath: string | null,
  priority: number,
  userId: string,
): Promise<void> {
  await execute(
    "UPDATE category_rules SET keywords = ?, category_external_id = ?, category_full_path = ?, priority = ? WHERE id = ? AND user_id = ?",
    [keywords, categoryExternalId, categoryFullPath, priority, ruleId, userId],
  );
}

/** Deletes a rule of the account; another account's rule is left alone. */
export async function deleteRule(ruleId: string, userId: string): Promise<void> {
  await execute("DELETE FROM category_rules WHERE id = ? AND user_id = ?", [ruleId, userId]);
}

/** Adds each default rule the account lacks (same platform and exact keywords text); gives how many. */
export async function seedDefaultRules(userId: string): Promise<number> {
  const rows = await query<{ platform: string; keywords: string }>("SELECT platform, keywords FROM category_rules WHERE user_id = ?", [userId]);
  const have = new Set(rows.map((r) => `${r.platform}\u0000${r.keywords}`));
  let added = 0;
  for (const rule of DEFAULT_RULES) {
    const key = `${rule.platform}\u0000${rule.keywords}`;
    if (have.has(key)) continue;
    await createRule(userId, rule.platform, rule.keywords, rule.categoryExternalId, rule.categoryFullPath, rule.priority);
    have.add(key);
    added += 1;
  }
  return added;
}
