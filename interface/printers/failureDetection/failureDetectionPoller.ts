// Asks the failure-detection server about every mapped printer at the
// configured interval, records each failure it reports and pauses a print
// when the prediction is confident enough. A tick while a pass still runs is
// skipped, so one failure is not recorded twice by overlapping passes.
import { checkForFailures, pausePrint, type Prediction } from "./obicoClient";
import { failureTypeOf, getPrinterMappings, saveDetection, type Detection, type PrinterMapping } from "./obicoDetections";
import { getObicoConfig, type ObicoConfig } from "./obicoSettings";

let timer: ReturnType<typeof setInterval> | null = null;
let kept: ObicoConfig | null = null;
let passRunning = false;
// A stop while a start still reads the settings must win: the start sees the change.
let generation = 0;

const messageOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

export function isPollingActive(): boolean {
  return timer !== null;
}

export async function startPolling(): Promise<void> {
  if (timer) return;
  const started = generation;
  const config = await getObicoConfig();
  if (timer || started !== generation) return;
  if (!config || !config.enabled) {
    console.info("[FailureDetectionPoller] Cannot start: config missing or disabled");
    return;
  }
  kept = config;
  const seconds = config.polling_interval_s;
  timer = setInterval(() => void tick("[FailureDetectionPoller] Poll cycle error:"), seconds * 1000);
  void tick("[FailureDetectionPoller] Initial poll error:");
  console.info(`[FailureDetectionPoller] Started with interval ${seconds}s`);
}

export function stopPolling(): void {
  generation += 1;
  if (timer) clearInterval(timer);
  timer = null;
  kept = null;
  console.info("[FailureDetectionPoller] Stopped");
}

/** Stops a running poller and starts it with the settings as now stored. */
export async function restartPolling(): Promise<void> {
  if (timer) stopPolling();
  await startPolling();
}

async function tick(errorLine: string): Promise<void> {
  if (passRunning) return;
  try {
    await pollOnce();
  } catch (error) {
    console.error(errorLine, messageOf(error));
  }
}

export async function pollOnce(): Promise<Detection[]> {
  if (passRunning) return [];
  passRunning = true;
  try {
    const config = kept ?? (await getObicoConfig());
    if (!config || !config.enabled) return [];
    const mappings = await getPrinterMappings();
    const found: Detection[] = [];
    for (const mapping of mappings) {
      try {
        const prediction = await checkForFailures(config, mapping.obico_printer_id);
        const detection = await handleDetection(mapping, prediction, config);
        if (detection) found.push(detection);
      } catch (error) {
        console.error(`[FailureDetectionPoller] Error polling printer ${mapping.printer_id} (obico_id=${mapping.obico_printer_id}):`, messageOf(error));
      }
    }
    return found;
  } finally {
    passRunning = false;
  }
}

export async function handleDetection(mapping: PrinterMapping, prediction: Prediction, given?: ObicoConfig | null): Promise<Detection | null> {
  if (!prediction.is_failing || prediction.confidence < mapping.confidence_threshold) return null;
  const config = given ?? kept ?? (await getObicoConfig());
  const pauseAt = config?.auto_pause_threshold ?? 0.9;
  let action: Detection["action_taken"] = "notified";
  if (mapping.auto_pause_enabled && prediction.confidence >= pauseAt && config) {
    try {
      await pausePrint(config, mapping.obico_printer_id);
      action = "paused";
      console.info(`[FailureDetectionPoller] Auto-paused printer ${mapping.printer_id} (confidence=${prediction.confidence.toFixed(2)})`);
    } catch (error) {
      console.error(`[FailureDetectionPoller] Failed to pause printer ${mapping.printer_id}:`, messageOf(error));
    }
  }
  const stored = {
    printer_id: mapping.printer_id,
    print_job_id: null,
    failure_type: failureTypeOf(prediction.failure_type),
    confidence: prediction.confidence,
    snapshot_path: prediction.snapshot_url,
    action_taken: action,
    notes: null,
  };
  const id = await saveDetection(stored);
  return { ...stored, id, detected_at: new Date().toISOString(), resolved_at: null, resolved_by: null };
}
