// Rules learned from the user's manual category choices.
import { v4 as uuidv4 } from "uuid";
import { execute, query } from "../../shell/data/db";
import { logAudit } from "../../shell/audit";
import { extractKeywords, ruleKeywords } from "./keywords";

// Confidence rises by 0.1 up to 1, rounded so five steps from 0.5 land on 1 exactly.
const REINFORCE = "confidence = MIN(1.0, ROUND(COALESCE(confidence, 0.5) + 0.1, 9)), match_count = COALESCE(match_count, 0) + 1";

/** The path of a category as cached for the platform, or null. */
async function cachedPath(platform: string, categoryId: string): Promise<string | null> {
  const rows = await query<{ full_path: string }>(
    "SELECT full_path FROM marketplace_categories WHERE platform = ? AND external_id = ? LIMIT 1",
    [platform, categoryId],
  );
  return rows[0]?.full_path ?? null;
}

/**
 * Reinforces the rule that already leads to the chosen category, re-points
 * the rule with exactly the model's keywords, or learns a new one.
 */
export async function learnFromManualChange(modelId: string, categoryExternalId: string, platform: string, userId: string): Promise<"created" | "updated" | null> {
  const models = await query<{ name: string | null; description: string | null; notes: string | null }>(
    "SELECT name, description, notes FROM models WHERE id = ? AND user_id = ?",
    [modelId, userId],
  );
  const model = models[0];
  if (!model) return null;
  const keywords = extractKeywords([model.name ?? "", model.description ?? "", model.notes ?? ""].join(" "));
  if (!keywords.length) return null;
  const keywordsText = keywords.join(",");
  const rules = await query<{ id: string; keywords: string; category_external_id: string }>(
    "SELECT id, keywords, category_external_id FROM category_rules WHERE user_id = ? AND platform = ?",
    [userId, platform],
  );
  let best: { id: string; overlap: number } | null = null;
  for (const rule of rules) {
    if (rule.category_external_id !== categoryExternalId) continue;
    const own = ruleKeywords(rule.keywords);
    const overlap = keywords.filter((k) => own.includes(k)).length;
    if (overlap > 0 && (!best || overlap > best.overlap)) best = { id: rule.id, overlap };
  }
  let outcome: "created" | "updated";
  if (best) {
    await execute(`UPDATE category_rules SET ${REINFORCE} WHERE id = ? AND user_id = ?`, [best.id, userId]);
    outcome = "updated";
  } else {
    const same = rules.find((r) => r.keywords === keywordsText);
    if (same) {
      await execute(`UPDATE category_rules SET category_external_id = ?, category_full_path = ?, ${REINFORCE} WHERE id = ? AND user_id = ?`, [
        categoryExternalId, await cachedPath(platform, categoryExternalId), same.id, userId,
      ]);
      outcome = "updated";
    } else {
      await execute(
        `INSERT INTO category_rules (id, user_id, platform, keywords, category_external_id, category_full_path, priority, match_count, confidence)
         VALUES (?, ?, ?, ?, ?, NULL, 5, 0, 0.5)`,
        [uuidv4(), userId, platform, keywordsText, categoryExternalId],
      );
      outcome = "created";
    }
  }
  void logAudit({
    userId,
    module: "category_rules",
    recordId: modelId,
    operation: "create",
    changedFields: [
      { field: "event", oldValue: null, newValue: outcome === "updated" ? "category_rule_reinforced" : "category_rule_learned" },
      { field: "platform", oldValue: null, newValue: platform },
      { field: "categoryId", oldValue: null, newValue: categoryExternalId },
      { field: "keywords", oldValue: null, newValue: keywordsText },
    ],
  });
  return outcome;
}
