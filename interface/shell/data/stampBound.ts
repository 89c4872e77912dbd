// Stored stamps come in two forms ("YYYY-MM-DD HH:MM:SS" and ISO 8601 with "Z"),
// so "at or after an instant" is written datetime(col) >= datetime(?), which no
// index can serve. A bare date a day before the instant's UTC date sorts, as
// text, at or before every stored stamp of that instant or later, whatever its
// form (a written offset included): `col >= bound` lets the column's index limit
// the rows read, and the datetime() condition beside it still decides exactly.

/** The bare date (YYYY-MM-DD) that bounds, by text, the stamps at or after `instant`. */
export function stampBoundBefore(instant: Date): string {
  return new Date(instant.getTime() - 86_400_000).toISOString().slice(0, 10);
}

/** The bare date that bounds, by text, the stamps before `instant`: it sorts after every one of them. */
export function stampBoundAfter(instant: Date): string {
  return new Date(instant.getTime() + 86_400_000).toISOString().slice(0, 10);
}

/**
 * `column` from the instant `from` (inclusive) to `until` (exclusive), whichever form its stamps
 * are stored in: the bare dates let the column's index limit the rows, julianday() decides.
 */
export function instantRange(column: string, from: Date, until: Date): { sql: string; params: string[] } {
  return {
    sql: `${column} >= ? AND ${column} < ? AND julianday(${column}) >= julianday(?) AND julianday(${column}) < julianday(?)`,
    params: [stampBoundBefore(from), stampBoundAfter(until), from.toISOString(), until.toISOString()],
  };
}
