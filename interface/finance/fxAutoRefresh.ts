// The exchange-rate refresh that the signed-in shell starts and stops. The
// rate download lands with the currency module; until then the timer runs
// and a refresh fetches nothing.
let timer: ReturnType<typeof setInterval> | null = null;
// A stop during the first refresh must win over the timer that refresh would start.
let generation = 0;

async function refreshRates(): Promise<void> {
  // Filled in by the currency module.
}

export async function startFxAutoRefresh(): Promise<void> {
  stopFxAutoRefresh();
  const mine = generation;
  await refreshRates();
  if (mine !== generation) return;
  timer = setInterval(() => void refreshRates(), 12 * 3_600_000);
}

export function stopFxAutoRefresh(): void {
  generation += 1;
  if (timer) clearInterval(timer);
  timer = null;
}

export function isFxAutoRefreshRunning(): boolean {
  return timer !== null;
}
