// The note beside PLN figures that leave out amounts in a foreign currency
// without an exchange rate: what is left out is named, never added as złoty.
// Nothing is shown when nothing is left out.
import { useTranslation } from "react-i18next";

export function WithoutRateNote({ text }: { text: string | undefined }) {
  return text ? <p className="muted" role="note" data-testid="without-rate">{text}</p> : null;
}

/** Orders and print jobs a page's PLN figures leave out for want of a rate. */
export interface RowsWithoutRateCounts {
  orders: number;
  jobs: number;
}

/** The note's text for counted orders and jobs; nothing when there are none. */
export function rowsWithoutRateText(t: (key: string, values?: Record<string, unknown>) => string, counts: RowsWithoutRateCounts): string | undefined {
  const items = [
    ...(counts.orders > 0 ? [t("currencies.withoutRate.orders", { count: counts.orders })] : []),
    ...(counts.jobs > 0 ? [t("currencies.withoutRate.jobs", { count: counts.jobs })] : []),
  ];
  return items.length ? t("currencies.withoutRate.note", { items: items.join(", ") }) : undefined;
}

export function RowsWithoutRateNote({ counts }: { counts: RowsWithoutRateCounts | null | undefined }) {
  const { t } = useTranslation();
  return <WithoutRateNote text={counts ? rowsWithoutRateText(t, counts) : undefined} />;
}
