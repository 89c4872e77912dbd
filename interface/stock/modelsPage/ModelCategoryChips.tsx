// A model's marketplace categories as chips.
import { useTranslation } from "react-i18next";
import type { ModelMapping } from "../models";
import { categoryChips } from "../categoryChips";

export interface ModelCategoryChipsProps {
  mappings: readonly ModelMapping[];
  compact?: boolean;
}

export function ModelCategoryChips({ mappings, compact = false }: ModelCategoryChipsProps) {
  const { t } = useTranslation();
  if (mappings.length === 0) return <span className="model-chip-none">⚠ {t("models.noCategoriesAssigned")}</span>;
  const { chips, more } = categoryChips(mappings, compact);
  return (
    <span className="model-chips">
      {chips.map((c) => (
        <span key={c.platform} className="model-chip" title={c.full} translate="no"><span aria-hidden="true">{c.icon}</span> {c.label}</span>
      ))}
      {more > 0 && <span className="model-chip model-chip-more">+{more}</span>}
    </span>
  );
}
