// Stored times of one day in both forms a row can hold them: the interface's ISO and the
// database default. As text "…T09…" sorts after "… 22…"; as instants 22:26 is later.
export const SAME_DAY_STAMPS = [
  ["morning-iso", "2026-12-16T09:00:00.000Z"],
  ["evening-default", "2026-12-16 22:26:17"],
  ["yesterday-default", "2026-12-15 23:59:59"],
  ["noon-iso", "2026-12-16T12:00:00Z"],
] as const;

/** The stamps' names, newest instant first. */
export const NEWEST_INSTANT_FIRST = ["evening-default", "noon-iso", "morning-iso", "yesterday-default"];

/** `count` stored times an hour apart from the start of 2026, in the two forms by turns. */
export const alternatingStamps = (count: number) => Array.from({ length: count }, (_, i) => {
  const at = new Date(Date.UTC(2026, 0, 1) + i * 3_600_000).toISOString();
  return i % 2 ? at : `${at.slice(0, 10)} ${at.slice(11, 19)}`;
});
