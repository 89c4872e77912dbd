// Categorising all of an account's models in one run: up to five keywords
// per model, scores summed per category, one category per platform.
import { query, transaction } from "../../shell/data/db";
import { eitherContains, extractKeywords, ruleKeywords } from "./keywords";
import { existingMappings, MappingWrites, type CategorySuggestion } from "./modelMappings";
import { loadRules, type CategoryRule } from "./ruleStore";

export interface BulkCategorizeResult {
  categorized: number;
  skipped: number;
  total: number;
}

export const BULK_PAGE = 500;
export const BULK_THRESHOLD = 0.3;

interface ScoredPair {
  platform: string;
  categoryExternalId: string;
  categoryFullPath: string | null;
  score: number;
  ruleId: string;
}

/** The winning category per platform for a model's keywords (pairs scoring 0.3 or more). */
export function bestPairs(keywords: readonly string[], rules: readonly { rule: CategoryRule; keywords: string[] }[]): CategorySuggestion[] {
  const pairs = new Map<string, ScoredPair>();
  for (const { rule, keywords: own } of rules) {
    if (!own.length) continue;
    const matched = own.filter((k) => keywords.some((e) => eitherContains(e, k))).length;
    if (!matched) continue;
    const key = `${rule.platform}\u0000${rule.categoryExternalId}`;
    const pair = pairs.get(key) ?? { platform: rule.platform, categoryExternalId: rule.categoryExternalId, categoryFullPath: null, score: 0, ruleId: rule.id };
    pair.score += matched / own.length;
    pair.categoryFullPath ??= rule.categoryFullPath;
    pairs.set(key, pair);
  }
  const best = new Map<string, ScoredPair>();
  for (const pair of pairs.values()) {
    if (pair.score < BULK_THRESHOLD) continue;
    const held = best.get(pair.platform);
    if (!held || pair.score > held.score) best.set(pair.platform, pair);
  }
  return [...best.values()].map((p) => ({
    platform: p.platform, categoryExternalId: p.categoryExternalId, categoryFullPath: p.categoryFullPath,
    confidence: p.score, matchedKeywords: [...keywords], ruleId: p.ruleId,
  }));
}

interface ModelRow {
  rid: number;
  id: string;
  name: string | null;
  description: string | null;
  notes: string | null;
  [column: string]: string | number | null;
}

/**
 * Categorises the models the account has when the run starts, in pages of
 * 500 by row number (so models added meanwhile neither shift a page nor
 * count twice), each page's writes in one transaction.
 */
export async function bulkCategorize(
  userId: string,
  onProgress?: (processed: number, total: number) => void | Promise<void>,
): Promise<BulkCategorizeResult> {
  const bounds = await query<{ total: number; last: number | null }>(
    "SELECT COUNT(*) AS total, MAX(rowid) AS last FROM models WHERE user_id = ?",
    [userId],
  );
  const total = Number(bounds[0]?.total ?? 0);
  const last = Number(bounds[0]?.last ?? 0);
  if (total === 0) return { categorized: 0, skipped: 0, total: 0 };
  const rules = (await loadRules(userId)).map((rule) => ({ rule, keywords: ruleKeywords(rule.keywords) }));
  const tags = new Map<string, string[]>();
  for (const row of await query<{ model_id: string; tag: string }>("SELECT model_id, tag FROM model_tags WHERE user_id = ?", [userId])) {
    const list = tags.get(row.model_id) ?? [];
    list.push(row.tag);
    tags.set(row.model_id, list);
  }
  let categorized = 0;
  let skipped = 0;
  let processed = 0;
  let after = 0;
  for (;;) {
    const page = await query<ModelRow>(
      `SELECT rowid AS rid, id, name, description, notes FROM models
        WHERE user_id = ? AND rowid > ? AND rowid <= ? ORDER BY rowid LIMIT ?`,
      [userId, after, last, BULK_PAGE],
    );
    if (!page.length) break;
    after = Number(page[page.length - 1].rid);
    const existing = await existingMappings(userId, page.map((m) => m.id));
    const writes = new MappingWrites(userId);
    const reports: number[] = [];
    for (const model of page) {
      const text = [model.name ?? "", model.description ?? "", model.notes ?? "", ...(tags.get(model.id) ?? [])].join(" ");
      const suggestions = bestPairs(extractKeywords(text), rules);
      if (suggestions.length) {
        writes.add(model.id, suggestions, existing.get(model.id) ?? new Map());
        categorized += 1;
      } else {
        skipped += 1;
      }
      processed += 1;
      if (processed % 10 === 0 || processed === total) reports.push(processed);
    }
    const statements = writes.statements();
    if (statements.length) await transaction(statements);
    for (const count of reports) await onProgress?.(count, total);
  }
  return { categorized, skipped, total };
}
