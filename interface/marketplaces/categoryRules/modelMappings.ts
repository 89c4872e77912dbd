// A model's category per platform: suggestions from the rules, and the
// mappings they (or the user) leave in model_category_mappings.
import { v4 as uuidv4 } from "uuid";
import { execute, query, transaction, type SqlValue, type TransactionStatement } from "../../shell/data/db";
import { rawItemCount, ruleKeywords } from "./keywords";
import type { CategoryRule } from "./ruleStore";

export interface CategorySuggestion {
  platform: string;
  categoryExternalId: string;
  categoryFullPath: string | null;
  confidence: number;
  matchedKeywords: string[];
  ruleId: string;
}

export interface ModelCategoryMapping {
  id: string;
  modelId: string;
  platform: string;
  marketplaceId: string | null;
  categoryExternalId: string;
  categoryFullPath: string | null;
  autoAssigned: boolean;
  confidence: number | null;
}

/** The first matching rule per platform and marketplace, by priority, then by more keywords. */
export function autoCategorize(name: string, description: string | null, rules: readonly CategoryRule[]): CategorySuggestion[] {
  const text = `${name} ${description ?? ""}`.toLowerCase();
  const ordered = rules
    .map((rule, index) => ({ rule, index }))
    .sort((a, b) => b.rule.priority - a.rule.priority || rawItemCount(b.rule.keywords) - rawItemCount(a.rule.keywords) || a.index - b.index)
    .map(({ rule }) => rule);
  const taken = new Set<string>();
  const out: CategorySuggestion[] = [];
  for (const rule of ordered) {
    const key = `${rule.platform}|${rule.marketplaceId ?? "default"}`;
    if (taken.has(key)) continue;
    const keywords = ruleKeywords(rule.keywords);
    const matched = keywords.filter((k) => text.includes(k));
    if (!matched.length) continue;
    out.push({
      platform: rule.platform, categoryExternalId: rule.categoryExternalId, categoryFullPath: rule.categoryFullPath,
      confidence: matched.length / keywords.length, matchedKeywords: matched, ruleId: rule.id,
    });
    taken.add(key);
  }
  return out;
}

/** A model's mapping on a platform under the module's marketplace ("default", or none). */
export interface ExistingMapping {
  id: string;
  autoAssigned: boolean;
}

const MAPPING_SCOPE = "(marketplace_id = 'default' OR marketplace_id IS NULL)";

/** The mappings of these models, keyed model id, then platform. */
export async function existingMappings(userId: string, modelIds: readonly string[]): Promise<Map<string, Map<string, ExistingMapping>>> {
  const out = new Map<string, Map<string, ExistingMapping>>();
  if (!modelIds.length) return out;
  const rows = await query<{ id: string; model_id: string; platform: string; auto_assigned: number }>(
    `SELECT id, model_id, platform, auto_assigned FROM model_category_mappings
      WHERE user_id = ? AND ${MAPPING_SCOPE} AND model_id IN (${modelIds.map(() => "?").join(", ")})`,
    [userId, ...modelIds],
  );
  for (const row of rows) {
    const byPlatform = out.get(row.model_id) ?? new Map<string, ExistingMapping>();
    if (!byPlatform.has(row.platform)) byPlatform.set(row.platform, { id: row.id, autoAssigned: Number(row.auto_assigned) === 1 });
    out.set(row.model_id, byPlatform);
  }
  return out;
}

const WRITE_BATCH = 400;

/**
 * The writes that store suggestions, gathered over many models and sent as a
 * few multi-row statements: an automatic mapping is overwritten, a manual one
 * kept, a missing one inserted; each suggesting rule counts a use.
 */
export class MappingWrites {
  private readonly inserts: SqlValue[][] = [];
  private readonly updates: SqlValue[][] = [];
  private readonly uses = new Map<string, number>();

  constructor(private readonly userId: string) {}

  /** `existing` (the model's mappings by platform) is kept up to date with the inserts. */
  add(modelId: string, suggestions: readonly CategorySuggestion[], existing: Map<string, ExistingMapping>): void {
    for (const s of suggestions) {
      const found = existing.get(s.platform);
      if (found?.autoAssigned) {
        this.updates.push([found.id, s.categoryExternalId, s.categoryFullPath, s.confidence]);
      } else if (!found) {
        const id = uuidv4();
        this.inserts.push([id, this.userId, modelId, s.platform, s.categoryExternalId, s.categoryFullPath, s.confidence]);
        existing.set(s.platform, { id, autoAssigned: true });
      }
      this.uses.set(s.ruleId, (this.uses.get(s.ruleId) ?? 0) + 1);
    }
  }

  statements(): TransactionStatement[] {
    const out: TransactionStatement[] = [];
    for (let i = 0; i < this.inserts.length; i += WRITE_BATCH) {
      const part = this.inserts.slice(i, i + WRITE_BATCH);
      out.push({
        sql: `INSERT INTO model_category_mappings (id, user_id, model_id, platform, marketplace_id, category_external_id, category_full_path, auto_assigned, confidence)
              VALUES ${part.map(() => "(?, ?, ?, ?, 'default', ?, ?, 1, ?)").join(", ")}`,
        params: part.flat(),
      });
    }
    for (let i = 0; i < this.updates.length; i += WRITE_BATCH) {
      const part = this.updates.slice(i, i + WRITE_BATCH);
      out.push({
        sql: `UPDATE model_category_mappings SET category_external_id = v.column2, category_full_path = v.column3, confidence = v.column4
                FROM (VALUES ${part.map(() => "(?, ?, ?, ?)").join(", ")}) AS v
               WHERE model_category_mappings.id = v.column1 AND model_category_mappings.user_id = ?`,
        params: [...part.flat(), this.userId],
      });
    }
    for (const [ruleId, count] of this.uses) {
      out.push({
        sql: "UPDATE category_rules SET match_count = COALESCE(match_count, 0) + ? WHERE id = ? AND user_id = ?",
        params: [count, ruleId, this.userId],
      });
    }
    return out;
  }
}

/** Stores the suggestions for one model, all or nothing. */
export async function saveAutoCategories(userId: string, modelId: string, suggestions: readonly CategorySuggestion[]): Promise<void> {
  if (!suggestions.length) return;
  const existing = (await existingMappings(userId, [modelId])).get(modelId) ?? new Map<string, ExistingMapping>();
  const writes = new MappingWrites(userId);
  writes.add(modelId, suggestions, existing);
  await transaction(writes.statements());
}

export async function getModelCategories(userId: string, modelId: string): Promise<ModelCategoryMapping[]> {
  const rows = await query<{
    id: string; model_id: string; platform: string; marketplace_id: string | null; category_external_id: string;
    category_full_path: string | null; auto_assigned: number; confidence: number | null;
  }>(
    `SELECT id, model_id, platform, marketplace_id, category_external_id, category_full_path, auto_assigned, confidence
       FROM model_category_mappings WHERE user_id = ? AND model_id = ? ORDER BY platform ASC`,
    [userId, modelId],
  );
  return rows.map((r) => ({
    id: r.id, modelId: r.model_id, platform: r.platform, marketplaceId: r.marketplace_id, categoryExternalId: r.category_external_id,
    categoryFullPath: r.category_full_path, autoAssigned: Number(r.auto_assigned) === 1, confidence: r.confidence === null ? null : Number(r.confidence),
  }));
}

/** The user's own choice: it replaces either kind of mapping and becomes manual. */
export async function setModelCategory(userId: string, modelId: string, platform: string, categoryExternalId: string, categoryFullPath: string | null): Promise<void> {
  const found = (await existingMappings(userId, [modelId])).get(modelId)?.get(platform);
  if (found) {
    await execute(
      "UPDATE model_category_mappings SET category_external_id = ?, category_full_path = ?, auto_assigned = 0, confidence = NULL WHERE id = ? AND user_id = ?",
      [categoryExternalId, categoryFullPath, found.id, userId],
    );
    return;
  }
  // Only a model of the account gets a mapping.
  const written = await execute(
    `INSERT INTO model_category_mappings (id, user_id, model_id, platform, marketplace_id, category_external_id, category_full_path, auto_assigned, confidence)
     SELECT ?, user_id, id, ?, 'default', ?, ?, 0, NULL FROM models WHERE id = ? AND user_id = ?`,
    [uuidv4(), platform, categoryExternalId, categoryFullPath, modelId, userId],
  );
  if (written.rowsAffected === 0) throw new Error(`Model not found: ${modelId}`);
}

/** Removes every mapping of the model on the platform, whatever its marketplace. */
export async function removeModelCategory(userId: string, modelId: string, platform: string): Promise<void> {
  await execute("DELETE FROM model_category_mappings WHERE user_id = ? AND model_id = ? AND platform = ?", [userId, modelId, platform]);
}
