// The continuous-printing daily summary, checked hourly by the signed-in
// shell. The summary itself lands with continuous printing; until then no
// summary is stored and the check answers false.
export async function sendAutoPrintDailySummary(_userId: string, _at = "07:00"): Promise<boolean> {
  return false;
}
