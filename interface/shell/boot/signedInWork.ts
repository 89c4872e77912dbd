// The background work of the other subsystems for a signed-in user. Loaded
// only once someone has signed in, so the sign-in page carries none of it.
import { startPrinterMonitor, stopPrinterMonitor } from "../../printers/printerMonitor";
import { startPolling as startFailureDetection, stopPolling as stopFailureDetection } from "../../printers/failureDetection/failureDetectionPoller";
import { startWorkflowEngine } from "../../planning/workflowEngine";
import { startFxAutoRefresh, stopFxAutoRefresh } from "../../finance/fxAutoRefresh";
import { followStoredRates } from "../../finance/documentRates";
import { maybeRecalculateCustomerScores } from "../../sales/customerScoring";
import { pruneKsefSendLog } from "../../finance/ksefSendLog";
import { sendAutoPrintDailySummary } from "../../planning/autoPrintSummary";
import { stopAllegroTokenRefresh } from "../../marketplaces/allegro/allegroTokenRefresh";

import { DAILY_SUMMARY_CHECK_MS, PRINTER_POLL_INTERVAL_MS } from "./signedInWork.constants";

const ignore = () => {};

/** What pages start for a user and the sign-out must end, even before the rest had started. */
export function stopPageStartedWork(): void {
  stopAllegroTokenRefresh();
}

/** Starts the user's background work; the returned function stops all of it. */
export function startSignedInWork(userId: string): () => void {
  startPrinterMonitor(userId, PRINTER_POLL_INTERVAL_MS);
  startFailureDetection().catch(ignore);
  const stopWorkflows = startWorkflowEngine(userId);
  // Whatever stores rates (a refresh, a document's fetch) gives the user's documents issued without one the rate of their date.
  const rates = followStoredRates(userId);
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
    rates.stop();
    // Started by the Marketplaces page; it must not go on for the next user.
    stopPageStartedWork();
    clearInterval(summaryTimer);
  };
}
