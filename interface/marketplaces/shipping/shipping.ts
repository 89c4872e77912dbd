// Shipping labels of the account's orders through the core's label command,
// one or a batch of up to 100, the parcel-locker search, and the cost report.
import { v4 as uuidv4 } from "uuid";
import { logAudit } from "../../shell/audit";
import { execute, query } from "../../shell/data/db";
import { invoke } from "../../shell/host";
import { requireModuleLevel } from "../../shell/permissions/permissions";
import { BATCH_LIMIT, isCarrier, summarizeShippingCosts, type Carrier, type ShippingCostSummary } from "./shippingRules";

export interface ShippingLabel {
  id: string;
  orderId: string;
  carrier: Carrier;
  trackingNumber: string | null;
  labelPdfPath: string | null;
  cost: number | null;
  createdAt: string;
}

export interface BatchLabelResult {
  total: number;
  successful: number;
  failed: number;
  results: ({ orderId: string; success: true; trackingNumber: string | null } | { orderId: string; success: false; error: string })[];
}

interface LabelReply {
  carrier: string;
  label_url: string | null;
  order_id: string;
  tracking_number: string | null;
}

async function labelFor(userId: string, orderId: string, carrier: Carrier, paczkomatId: string | null): Promise<ShippingLabel> {
  const [order] = await query("SELECT id FROM orders WHERE id = ? AND user_id = ?", [orderId, userId]);
  if (!order) throw new Error("Order not found");
  // The command comes first: a refused label leaves no row.
  const reply = await invoke<LabelReply>("generate_shipping_label", { orderId, carrier });
  const label: ShippingLabel = {
    id: uuidv4(), orderId, carrier, trackingNumber: reply.tracking_number ?? null, labelPdfPath: reply.label_url ?? null, cost: null,
    createdAt: new Date().toISOString(),
  };
  await execute(
    `INSERT INTO shipping_labels (id, user_id, order_id, carrier, tracking_number, label_pdf_path, cost, paczkomat_id, status, created_at)
     VALUES (?, ?, ?, ?, ?, ?, NULL, ?, 'created', ?)`,
    [label.id, userId, orderId, carrier, label.trackingNumber, label.labelPdfPath, paczkomatId, label.createdAt],
  );
  void logAudit({
    userId, module: "shipping", recordId: label.id, operation: "create",
    changedFields: [
      { field: "order_id", oldValue: null, newValue: orderId },
      { field: "carrier", oldValue: null, newValue: carrier },
      { field: "tracking_number", oldValue: null, newValue: label.trackingNumber },
    ],
  });
  return label;
}

const checkCarrier = (carrier: string): Carrier => {
  if (!isCarrier(carrier)) throw new Error(`Unknown carrier: ${carrier}`);
  return carrier;
};

export async function createShippingLabel(userId: string, orderId: string, carrier: string, options: { paczkomatId?: string | null } = {}): Promise<ShippingLabel> {
  await requireModuleLevel(userId, "shipping", "edit");
  return labelFor(userId, orderId, checkCarrier(carrier), options.paczkomatId || null);
}

/** Labels for the first 100 orders, one after another; a failure is recorded and the rest go on. */
export async function createBatchShippingLabels(userId: string, orderIds: readonly string[], carrier: string): Promise<BatchLabelResult> {
  await requireModuleLevel(userId, "shipping", "edit");
  const chosen = checkCarrier(carrier);
  const taken = orderIds.slice(0, BATCH_LIMIT);
  const results: BatchLabelResult["results"] = [];
  for (const orderId of taken) {
    try {
      const label = await labelFor(userId, orderId, chosen, null);
      results.push({ orderId, success: true, trackingNumber: label.trackingNumber });
    } catch (error) {
      results.push({ orderId, success: false, error: error instanceof Error ? error.message : String(error) });
    }
  }
  const successful = results.filter((r) => r.success).length;
  return { total: taken.length, successful, failed: taken.length - successful, results };
}

export interface ParcelLocker {
  id: string;
  street: string;
  city: string;
}

/** The lockers the core finds for the text; none when it cannot search. */
export async function searchParcelLockers(text: string): Promise<ParcelLocker[]> {
  try {
    const found = await invoke<unknown>("search_paczkomaty", { query: text });
    return Array.isArray(found) ? (found as ParcelLocker[]) : [];
  } catch {
    return [];
  }
}

export interface CostReportFilters {
  carrier?: string;
  /** "YYYY-MM-DD": labels from the start of this day. */
  dateFrom?: string;
  /** "YYYY-MM-DD": labels up to the end of this day. */
  dateTo?: string;
  customerName?: string;
}

/** The account's labels (not "error") matching the filters, summed per carrier. */
export async function getShippingCostReport(userId: string, filters: CostReportFilters): Promise<ShippingCostSummary> {
  const where = ["l.user_id = ?", "l.status IS NOT NULL", "l.status <> 'error'"];
  const params: (string | number)[] = [userId];
  if (filters.carrier) {
    where.push("l.carrier = ?");
    params.push(filters.carrier);
  }
  if (filters.dateFrom) {
    where.push("julianday(l.created_at) >= julianday(?)");
    params.push(filters.dateFrom);
  }
  if (filters.dateTo) {
    where.push("julianday(l.created_at) < julianday(?, '+1 day')");
    params.push(filters.dateTo);
  }
  if (filters.customerName) {
    where.push("l.order_id IN (SELECT id FROM orders WHERE user_id = ? AND instr(customer_name, ?) > 0)");
    params.push(userId, filters.customerName);
  }
  const rows = await query<{ carrier: string; cost: number | null }>(
    `SELECT l.carrier, l.cost FROM shipping_labels l WHERE ${where.join(" AND ")} ORDER BY julianday(l.created_at), l.rowid`,
    params,
  );
  return summarizeShippingCosts(rows);
}
