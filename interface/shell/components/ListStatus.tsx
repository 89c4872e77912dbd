// One line under a list's toolbar that says what the list is doing: reading (the rows
// shown are still those of the text before), that a short search (or a word too many rows
// hold) looked at the newest rows only and a longer text searches them all, or why its read failed.
import { useTranslation } from "react-i18next";
import { formatCount } from "../format";

export interface ListStatusProps {
  /** A read is under way. */
  reading: boolean;
  /** The search looked at the newest so many rows only. */
  newestOnly?: number | null;
  /** It did because too many rows hold the word, not because the word is short. */
  commonWord?: boolean;
  /** The latest read failed, for this reason (in words). */
  refusal?: string | null;
}

export function ListStatus({ reading, newestOnly, commonWord = false, refusal }: ListStatusProps) {
  const { t, i18n } = useTranslation();
  const bounded = newestOnly ? t(commonWord ? "common.searchedNewestCommon" : "common.searchedNewest", { rows: formatCount(newestOnly, i18n.language) }) : "";
  const text = reading ? t("common.reading") : (refusal || bounded);
  return (
    <p className="list-status" role="status" aria-live="polite" data-reading={reading || undefined}>
      {text}
    </p>
  );
}
