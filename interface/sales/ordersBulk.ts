// Bulk actions of the orders list: status change and delete, audited per changed row.
import { execute } from "../shell/data/db";
import { logAuditBulk } from "../shell/audit/auditLog";
import { requireModuleLevel } from "../shell/permissions/permissions";
import type { BulkResult } from "../shell/components/bulkResult";
import { runForEach } from "./bulkRun";
import { ORDER_STATUSES } from "./orders";
import { SalesInputError } from "./salesInput";

export type OrdersBulkAction = "status_change" | "delete";

export async function runOrdersBulkAction(
  accountId: string,
  action: OrdersBulkAction,
  ids: readonly string[],
  targetStatus: string,
  now: Date = new Date(),
): Promise<BulkResult> {
  await requireModuleLevel(accountId, "orders", "edit");
  if (action === "delete") {
    const out = await runForEach(ids, (id) => execute("DELETE FROM orders WHERE id = ? AND user_id = ?", [id, accountId]));
    void logAuditBulk(out.changed.map((id) => ({ userId: accountId, module: "orders", recordId: id, operation: "delete" })));
    return { success: out.success, skipped: out.skipped, failed: out.failed };
  }
  if (action !== "status_change") throw new SalesInputError("orders.errors.unknownAction");
  if (!(ORDER_STATUSES as readonly string[]).includes(targetStatus)) throw new SalesInputError("orders.errors.statusInvalid");
  const instant = now.toISOString();
  const out = await runForEach(ids, (id) =>
    execute("UPDATE orders SET status = ?, updated_at = ? WHERE id = ? AND user_id = ?", [targetStatus, instant, id, accountId]),
  );
  void logAuditBulk(
    out.changed.map((id) => ({
      userId: accountId, module: "orders", recordId: id, operation: "update",
      changedFields: [{ field: "status", oldValue: null, newValue: targetStatus }],
    })),
  );
  return { success: out.success, skipped: out.skipped, failed: out.failed };
}
