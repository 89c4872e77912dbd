// Jobs posted to the webhook become print jobs of the signed-in user.
import { useEffect, useRef } from "react";
import { v4 as uuidv4 } from "uuid";
import { useTranslation } from "react-i18next";
import { listen } from "../shell/host";
import { execute } from "../shell/data/db";
import { useAuth } from "../shell/auth/AuthProvider";
import { useToast } from "../shell/notices/ToastProvider";
import { usePermissions } from "../shell/permissions/usePermissions";

export interface WebhookPayload {
  source?: string;
  order_id?: string | null;
  quantity?: number | null;
  notes?: string | null;
  /** The core's id of this delivery: the job is recorded once under it. */
  delivery_id?: string | null;
  [field: string]: unknown;
}

export function webhookJobNotes(payload: WebhookPayload): string {
  let notes = `Source: ${payload.source ?? ""}`;
  if (payload.order_id) notes += `, Order: ${payload.order_id}`;
  if (payload.notes) notes += `\n${payload.notes}`;
  return notes;
}

/** The job's quantity: 1 when absent, null or 0; a negative or non-numeric one is refused. */
export function webhookQuantity(payload: WebhookPayload): number {
  const raw = payload.quantity;
  if (raw === undefined || raw === null || raw === 0) return 1;
  if (typeof raw !== "number" || !Number.isFinite(raw)) throw new Error(`quantity is not a number: ${String(raw)}`);
  if (raw < 0) throw new Error(`quantity must not be negative: ${raw}`);
  return Math.max(1, Math.floor(raw));
}

/** Records the job; false when its delivery was already recorded (by this page or another). */
export async function insertWebhookJob(userId: string, payload: WebhookPayload): Promise<boolean> {
  const quantity = webhookQuantity(payload);
  const delivery = typeof payload.delivery_id === "string" && payload.delivery_id !== "" ? payload.delivery_id : null;
  const result = await execute(
    "INSERT INTO print_jobs (id, user_id, quantity, filament_used_g, duration_minutes, setup_cost, extra_cost, " +
      "postprocessing_cost, qc_cost, packaging_cost, total_cost, unit_cost, min_price, catalog_price, status, failed, notes, " +
      "webhook_delivery_id) VALUES (?, ?, ?, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'queued', 0, ?, ?) ON CONFLICT DO NOTHING",
    [uuidv4(), userId, quantity, webhookJobNotes(payload), delivery],
  );
  return result.rowsAffected > 0;
}

export function useWebhookJobListener(): void {
  const { user } = useAuth();
  const toast = useToast();
  const { t } = useTranslation();
  const { canAccess, isAdmin, permissionsReady } = usePermissions();
  // Only an account that may add print jobs records them; without a listener the
  // core answers the sender 503, so the job is sent again rather than lost.
  const userId = user && (isAdmin || permissionsReady) && canAccess("print_jobs", "edit") ? user.id : null;
  // The subscription lives as long as the sign-in; the notice speaks the language of the moment.
  const notices = useRef({ toast, t });
  notices.current = { toast, t };

  useEffect(() => {
    if (!userId) return;
    let stop: (() => Promise<void>) | null = null;
    let live = true;
    listen<WebhookPayload>("webhook-job-received", (payload) => {
      console.info("Webhook payload received:", payload);
      insertWebhookJob(userId, payload).then(
        (recorded) => {
          if (!recorded) return;
          notices.current.toast.success(notices.current.t("printJobs.webhookReceived"));
          window.dispatchEvent(new Event("print-jobs-updated"));
        },
        (error) => {
          console.error("Failed to process webhook:", error);
          notices.current.toast.error("Błąd podczas przetwarzania webhooka");
        },
      );
    }).then(
      (unlisten) => {
        if (live) stop = unlisten;
        else void unlisten();
      },
      (error) => console.error("[useWebhookJobListener] listen failed:", error),
    );
    return () => {
      live = false;
      void stop?.();
    };
  }, [userId]);
}
