// One line under a list's toolbar that says what the list is doing: reading (the rows
// shown are still those of the text before), or that a short search looked at the
// newest rows only and a longer word searches them all.
import { useTranslation } from "react-i18next";
import { formatCount } from "../format";

export interface ListStatusProps {
  /** A read is under way. */
  reading: boolean;
  /** The search looked at the newest so many rows only. */
  newestOnly?: number | null;
}

export function ListStatus({ reading, newestOnly }: ListStatusProps) {
  const { t, i18n } = useTranslation();
  const text = reading ? t("common.reading") : newestOnly ? t("common.searchedNewest", { rows: formatCount(newestOnly, i18n.language) }) : "";
  return (
    <p className="list-status" role="status" aria-live="polite" data-reading={reading || undefined}>
      {text}
    </p>
  );
}
