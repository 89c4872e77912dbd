import { useTranslation } from "react-i18next";

interface Props {
  /** Current page, from 1. */
  page: number;
  pages: number;
  total: number;
  onPage(page: number): void;
  pageSize?: number;
  onPageSizeChange?(size: number): void;
  /** The count stopped at `total`: there are more rows (and pages) than it says. */
  more?: boolean;
}

const SIZES = [25, 50, 100];

/** "← 1 / 3 (120) →" ("← 1 / 21+ (more than 1050) →" past a stopped count), shown only when there is more than one page. */
export function TablePager({ page, pages, total, onPage, pageSize, onPageSizeChange, more = false }: Props) {
  const { t } = useTranslation();
  if (pages <= 1) return null;
  return (
    <div className="table-pager" role="navigation" aria-label={t("table.pages")}>
      <button type="button" aria-label={t("table.previousPage")} disabled={page <= 1} onClick={() => onPage(page - 1)}>
        ←
      </button>
      <span className="table-pager-position">
        {more ? `${page} / ${pages}+ (${t("table.moreThan", { count: total })})` : `${page} / ${pages} (${total})`}
      </span>
      <button type="button" aria-label={t("table.nextPage")} disabled={page >= pages && !more} onClick={() => onPage(page + 1)}>
        →
      </button>
      {onPageSizeChange && (
        <select
          aria-label={t("table.rowsPerPage")}
          value={pageSize}
          onChange={(e) => onPageSizeChange(Number(e.target.value))}
        >
          {SIZES.map((n) => (
            <option key={n} value={n}>
              {n}
            </option>
          ))}
        </select>
      )}
    </div>
  );
}
