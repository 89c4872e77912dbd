// The customer-score recalculation check, run once at each sign-in. Scoring
// lands with the contacts module; until then nothing is recalculated.
export type RecalculationResult =
  | { recalculated: false }
  | { recalculated: true; updated: number; transitions: number };

export async function maybeRecalculateCustomerScores(_userId: string): Promise<RecalculationResult> {
  return { recalculated: false };
}
