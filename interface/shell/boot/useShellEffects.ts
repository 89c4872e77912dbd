// The background work of the other subsystems, started when a user signs in
// and stopped when that user signs out (or another signs in).
import { useEffect } from "react";
import { startPrinterMonitor, stopPrinterMonitor } from "../../printers/printerMonitor";
import { startPolling as startFailureDetection, stopPolling as stopFailureDetection } from "../../printers/failureDetection/failureDetectionPoller";
import { startWorkflowEngine } from "../../planning/workflowEngine";
import { startFxAutoRefresh, stopFxAutoRefresh } from "../../finance/fxAutoRefresh";
import { maybeRecalculateCustomerScores } from "../../sales/customerScoring";
import { pruneKsefSendLog } from "../../finance/ksefSendLog";
import { sendAutoPrintDailySummary } from "../../planning/autoPrintSummary";
import { stopAllegroTokenRefresh } from "../../marketplaces/allegro/allegroTokenRefresh";

export const PRINTER_POLL_INTERVAL_MS = 10_000;
export const DAILY_SUMMARY_CHECK_MS = 3_600_000;

const ignore = () => {};

export function useShellEffects(userId: string | null): void {
  useEffect(() => {
    if (!userId) return;
    startPrinterMonitor(userId, PRINTER_POLL_INTERVAL_MS);
    startFailureDetection().catch(ignore);
    const stopWorkflows = startWorkflowEngine(userId);
    void startFxAutoRefresh().catch(ignore);
    maybeRecalculateCustomerScores(userId).catch(ignore);
    pruneKsefSendLog().catch(ignore);
    const summary = () => void sendAutoPrintDailySummary(userId).catch(ignore);
    summary();
    const summaryTimer = setInterval(summary, DAILY_SUMMARY_CHECK_MS);
    return () => {
      stopPrinterMonitor();
      stopFailureDetection();
      stopWorkflows();
      stopFxAutoRefresh();
      // Started by the Marketplaces page; it must not go on for the next user.
      stopAllegroTokenRefresh();
      clearInterval(summaryTimer);
    };
  }, [userId]);
}
