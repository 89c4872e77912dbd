// Price changes of one model or filament, or of all of them with a type filter.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { ArrowDownRight, ArrowRight, ArrowUpRight } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { EmptyState } from "../../shell/components/EmptyState";
import { formatCurrency, formatDate } from "../../shell/format";
import { listPriceHistory, priceChangeText, priceDirection, type PriceEntityType, type PriceHistoryRow } from "../priceHistory";
import { useAccountRows } from "../useAccountRows";

export interface PriceHistoryPanelProps {
  entityId?: string | null;
  entityType?: PriceEntityType | null;
}

const ARROWS = { up: ArrowUpRight, down: ArrowDownRight, flat: ArrowRight };

export function PriceHistoryPanel({ entityId, entityType }: PriceHistoryPanelProps) {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const [type, setType] = useState<PriceEntityType | "">("");
  const chosenType = entityId ? entityType ?? null : type || null;
  const { data } = useAccountRows(
    () => (user ? listPriceHistory(user.id, { entityId, entityType: chosenType }) : Promise.resolve([])), [] as PriceHistoryRow[],
    [user?.id, entityId, chosenType], (error) => console.error("[PriceHistoryPanel] load error:", error),
  );
  const money = (v: number) => formatCurrency(v, "PLN", i18n.language);
  return (
    <div className="price-history">
      {!entityId && (
        <select aria-label={t("priceHistory.type")} value={type} onChange={(e) => setType(e.target.value as PriceEntityType | "")}>
          <option value="">{t("priceHistory.all")}</option>
          <option value="filament">{t("priceHistory.filaments")}</option>
          <option value="model">{t("priceHistory.models")}</option>
        </select>
      )}
      {data.length === 0 ? <EmptyState size="sm" title={t("priceHistory.empty")} hint={t("priceHistory.emptyHint")} /> : (
        <ul className="price-history-list">
          {data.map((h) => {
            const direction = priceDirection(h);
            const Arrow = ARROWS[direction];
            const change = priceChangeText(h, i18n.language);
            return (
              <li key={h.id} className={`price-${direction}`} data-testid="price-history-entry">
                <Arrow size={16} aria-label={t(`priceHistory.${direction}`)} />
                <div className="price-history-body">
                  <strong translate="no">{h.entity_name ?? h.entity_id}</strong>
                  <span className="muted" translate="no">{h.entity_type === "filament" ? "🧵" : "📦"} {h.field_name}</span>
                  <span>
                    {h.old_value !== null && <>{money(h.old_value)} → </>}{money(h.new_value)}
                    {change && <span className="price-change"> ({change})</span>}
                  </span>
                  <span className="muted">{formatDate(h.changed_at, i18n.language)}</span>
                </div>
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}
