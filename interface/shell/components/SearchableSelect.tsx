// A choice among many of the account's records (models, filaments, orders):
// the list holds the first matches of what the user types, searched in SQL as
// they type, so that the page never carries the whole table for one dropdown.
// A line under it says that it is reading, that a short search looked at the
// newest records only, or why the search failed (its choices are gone then).
import { useEffect, useId, useState } from "react";
import { useTranslation } from "react-i18next";
import type { FoundChoices } from "../data/textSearch";
import { readFailureText } from "../notices/errorText";
import { ListStatus } from "./ListStatus";

export interface Choice {
  id: string;
  name: string;
}

export interface SearchableSelectProps {
  /** The select's form name. */
  name: string;
  label: string;
  value: string;
  /** The chosen record, shown as chosen even when the matches do not hold it. */
  current?: Choice | null;
  /** The first matches of the text (all records for an empty text), as the caller's SQL gives them, with how far it looked. */
  search(text: string): Promise<Choice[] | FoundChoices<Choice>>;
  onChange(id: string, choice: Choice | null): void;
  /** The text of the empty choice ("—" by default). */
  emptyLabel?: string;
  className?: string;
  /** Label, search and choice side by side, for a row of filters. */
  inline?: boolean;
  /** Why the choice is refused: marks the choice and is shown under it. */
  error?: string | null;
}

/** The latest search's answer; `refusal`: why it failed, in words. */
type Found = FoundChoices<Choice> & { refusal: string | null };
const NOTHING_FOUND: Found = { choices: [], newestOnly: null, refusal: null };

export function SearchableSelect({ name, label, value, current, search, onChange, emptyLabel = "—", className, inline = false, error = null }: SearchableSelectProps) {
  const { t } = useTranslation();
  const labelId = useId();
  const errorId = useId();
  const [text, setText] = useState("");
  const [found, setFound] = useState<Found>(NOTHING_FOUND);
  const [reading, setReading] = useState(true);
  const [chosen, setChosen] = useState<Choice | null>(null);
  useEffect(() => {
    let live = true;
    setReading(true);
    // Only the newest text's answer is shown, whatever order the answers come in.
    search(text).then(
      (answer) => live && setFound(Array.isArray(answer) ? { choices: answer, newestOnly: null, refusal: null } : { ...answer, refusal: null }),
      (error) => live && setFound({ ...NOTHING_FOUND, refusal: readFailureText(error, t) }),
    ).finally(() => live && setReading(false));
    return () => {
      live = false;
    };
  }, [text]); // eslint-disable-line react-hooks/exhaustive-deps -- `search` is made anew on every render
  const matches = found.choices;
  const selected = [chosen, current].find((c) => c && c.id === value) ?? null;
  const shown = selected && !matches.some((m) => m.id === value) ? [selected, ...matches] : matches;
  return (
    <div className={["searchable-select", inline && "searchable-select-inline", className].filter(Boolean).join(" ")} role="group" aria-labelledby={labelId}>
      <span id={labelId}>{label}</span>
      <input type="search" value={text} placeholder={t("common.search")} aria-label={`${label}: ${t("common.search")}`} onChange={(e) => setText(e.target.value)} />
      <select
        name={name}
        aria-label={label}
        aria-invalid={error ? true : undefined}
        aria-describedby={error ? errorId : undefined}
        value={value}
        onChange={(e) => {
          const next = shown.find((c) => c.id === e.target.value) ?? null;
          setChosen(next);
          onChange(e.target.value, next);
        }}
      >
        <option value="">{emptyLabel}</option>
        {shown.map((c) => (
          <option key={c.id} value={c.id} translate="no">
            {c.name}
          </option>
        ))}
      </select>
      {error && <span id={errorId} className="field-error">{error}</span>}
      <ListStatus reading={reading} newestOnly={found.newestOnly} commonWord={found.commonWord} refusal={found.refusal} />
    </div>
  );
}
