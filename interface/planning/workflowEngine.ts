// The workflow engine's subscriptions to the event bus. Rule evaluation lands
// with the workflows; until then each event is heard and nothing is run.
import { eventBus, type BusEvent } from "../shell/notices/eventBus";

export const WORKFLOW_EVENT_TYPES = [
  "order_paid",
  "jobs_completed",
  "printer_finished",
  "stock_low",
  "job_failed",
  "deadline_approaching",
  "document_confirmed",
  "payment_registered",
  "printer_error",
  "marketplace_order_imported",
] as const;

export async function processWorkflowEvent(_event: BusEvent, _userId: string): Promise<void> {
  // Filled in by the workflow engine.
}

/** Subscribes one handler per event word; the returned function removes them all. */
export function startWorkflowEngine(userId: string): () => void {
  const stops = WORKFLOW_EVENT_TYPES.map((type) =>
    eventBus.on(type, (event) => {
      processWorkflowEvent(event, userId).catch((error) =>
        console.error(`WorkflowEngine error processing ${event.type}:`, error),
      );
    }),
  );
  return () => stops.forEach((stop) => stop());
}
