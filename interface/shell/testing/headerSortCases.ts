// The cases that tell a list's read of a header sort from its one ORDER BY: texts of the Polish
// alphabet (ł after l, ś after s, ż after ź after z), the same text in other letter cases, empty
// and missing values, ties in the text and in the instant, both stored time forms, either
// direction in each language, and pages past the first.
import { expect } from "vitest";
import { queryPaginated, type SqlValue } from "../data/db";
import { orderBy, type ListOrder, type ListSort } from "../data/listOrder";

/** Texts to store in the sorted column, one row each. */
export const SORTED_TEXTS: readonly (string | null)[] = [
  "lody", "Łoś", "łódka", "LODY", "Lody", null, "", "sowa", "Śliwa", "ślimak", "Zebra", "żaba", "Źródło", "zebra", null, "Ala", "",
];

/** The row's creation instant: some equal (ties go to the row number), some the same instant in the other stored form. */
export const createdAt = (i: number) =>
  i % 3 === 0 ? "2026-02-01 10:00:00" : i % 3 === 1 ? `2026-02-0${1 + (i % 5)}T10:00:00.000Z` : `2026-02-0${1 + (i % 5)} 10:00:00`;

/** Page size of the comparison: the texts fill several pages, the last one short. */
export const SORT_PAGE_SIZE = 4;

/** Each direction in each interface language, for the columns named. */
export const headerSorts = (keys: readonly string[]): ListSort[] =>
  keys.flatMap((key) => ["pl", "en", "de"].flatMap((language) => (["asc", "desc"] as const).map((direction) => ({ key, direction, language }))));

/**
 * Expects every page of `read` in each sort to hold the ids, in order, that the list's one
 * ORDER BY gives over `select` (the list's rows as `SELECT <alias>.id … WHERE …`).
 */
export async function expectPagesAsOrderBy(
  keys: readonly string[], order: ListOrder, select: string, params: SqlValue[],
  read: (sort: ListSort, page: number, size: number) => Promise<string[]>,
): Promise<void> {
  for (const sort of headerSorts(keys)) {
    // every page, the first short or empty one included
    for (let page = 1, full = true; full; page++) {
      const expected = (await queryPaginated<{ id: string }>(select + orderBy(order, sort), params, page, SORT_PAGE_SIZE)).rows.map((r) => r.id);
      expect({ sort, page, ids: await read(sort, page, SORT_PAGE_SIZE) }).toEqual({ sort, page, ids: expected });
      full = expected.length === SORT_PAGE_SIZE;
    }
  }
}
