// The interface's printer status polling, started by the signed-in shell.
// Until the printer status service lands, a pass polls nothing; the start and
// stop bookkeeping is the contract the shell relies on.
let timer: ReturnType<typeof setInterval> | null = null;
let monitoredUser: string | null = null;

async function pollPass(): Promise<void> {
  // Filled in by the printer status service.
}

/** Starts the periodic poll unless it already runs. */
export function startPrinterMonitor(userId?: string, intervalMs = 30_000): void {
  if (timer) return;
  if (userId) monitoredUser = userId;
  void pollPass();
  timer = setInterval(() => void pollPass(), intervalMs);
  console.info("[PrinterMonitor] Started", { userId: monitoredUser, intervalMs });
}

/** Stops the periodic poll. */
export function stopPrinterMonitor(): void {
  if (!timer) return;
  clearInterval(timer);
  timer = null;
  monitoredUser = null;
  console.info("[PrinterMonitor] Stopped");
}

export function isPrinterMonitorRunning(): boolean {
  return timer !== null;
}
