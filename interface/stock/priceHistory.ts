// Price changes of the account's models and filaments, newest first.
import { query, type SqlValue } from "../shell/data/db";
import { formatNumber } from "../shell/format";

export type PriceEntityType = "filament" | "model";

export interface PriceHistoryRow {
  id: string;
  entity_type: PriceEntityType;
  entity_id: string;
  /** The entity's current name, or null when it is gone. */
  entity_name: string | null;
  field_name: string;
  old_value: number | null;
  new_value: number;
  changed_at: string;
  [column: string]: unknown;
}

export interface PriceHistoryFilter {
  entityId?: string | null;
  entityType?: PriceEntityType | null;
}

/** At most 100 rows of the account's history, for one entity or type when given. */
export function listPriceHistory(accountId: string, filter: PriceHistoryFilter = {}): Promise<PriceHistoryRow[]> {
  const where = ["h.user_id = ?"];
  const params: SqlValue[] = [accountId];
  if (filter.entityId) {
    where.push("h.entity_id = ?");
    params.push(filter.entityId);
  }
  if (filter.entityType) {
    where.push("h.entity_type = ?");
    params.push(filter.entityType);
  }
  return query<PriceHistoryRow>(
    `SELECT h.id, h.entity_type, h.entity_id, h.field_name, h.old_value, h.new_value, h.changed_at,
            CASE h.entity_type
              WHEN 'filament' THEN (SELECT f.name FROM filaments f WHERE f.id = h.entity_id AND f.user_id = h.user_id)
              WHEN 'model' THEN (SELECT m.name FROM models m WHERE m.id = h.entity_id AND m.user_id = h.user_id)
            END AS entity_name
       FROM price_history h WHERE ${where.join(" AND ")}
      ORDER BY julianday(h.changed_at) DESC, h.rowid DESC LIMIT 100`,
    params,
  );
}

/** Which way a price moved: flat without an old value. */
export function priceDirection(row: Pick<PriceHistoryRow, "old_value" | "new_value">): "up" | "down" | "flat" {
  if (row.old_value === null) return "flat";
  const delta = row.new_value - row.old_value;
  return delta > 0 ? "up" : delta < 0 ? "down" : "flat";
}

/** The change in percent to one decimal with a "+" when it rose ("+25.0 %"), or null without an old value to compare with. */
export function priceChangeText(row: Pick<PriceHistoryRow, "old_value" | "new_value">, language: string): string | null {
  if (row.old_value === null || row.old_value === 0) return null;
  const percent = ((row.new_value - row.old_value) / row.old_value) * 100;
  return `${percent > 0 ? "+" : ""}${formatNumber(percent, 1, language)} %`;
}
