// Selection rules of the table, kept apart from React so the limits are easy to follow.

export interface SelectionChange {
  next: Set<string>;
  /** True when the limit stopped an identity from being added. */
  limited: boolean;
}

export function toggleOne(selected: ReadonlySet<string>, id: string, max: number): SelectionChange {
  const next = new Set(selected);
  if (next.has(id)) {
    next.delete(id);
    return { next, limited: false };
  }
  if (next.size >= max) return { next: new Set(selected), limited: true };
  next.add(id);
  return { next, limited: false };
}

export const allSelected = (selected: ReadonlySet<string>, shown: readonly string[]) =>
  shown.length > 0 && shown.every((id) => selected.has(id));

/**
 * The header box: clears the selection when every shown row is selected,
 * otherwise adds the shown rows in order until the limit is reached.
 */
export function toggleAll(selected: ReadonlySet<string>, shown: readonly string[], max: number): SelectionChange {
  if (allSelected(selected, shown)) return { next: new Set(), limited: false };
  const next = new Set(selected);
  let limited = false;
  for (const id of shown) {
    if (next.has(id)) continue;
    if (next.size >= max) {
      limited = true;
      break;
    }
    next.add(id);
  }
  return { next, limited };
}
