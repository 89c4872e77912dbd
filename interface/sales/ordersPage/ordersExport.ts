// The orders sheet: one row per order of the loaded page, columns in the sheet's order.
import type { SheetRow } from "../../shell/spreadsheet/exportWorkbook";
import { orderPriorityKey, orderStatusText, type OrderRow } from "../orders";

export const ORDER_EXPORT_WIDTHS = [14, 22, 18, 14, 12, 14, 10, 14, 30];

export const statusLabel = orderStatusText;

export function orderSheetRows(rows: OrderRow[], t: (key: string) => string): SheetRow[] {
  return rows.map((r) => ({
    [t("orders.orderNumber")]: r.order_number ?? "",
    [t("orders.customer")]: r.customer_name,
    [t("orders.contact")]: r.customer_contact ?? "",
    [t("orders.status")]: statusLabel(r.status, t),
    [t("orders.priority")]: t(orderPriorityKey(r.priority)),
    [t("orders.totalAmount")]: r.total_amount,
    [t("orders.vipDiscount")]: r.vip_discount_applied > 0 ? `${r.vip_discount_applied}%` : "",
    [t("orders.dueDate")]: r.due_date ?? "",
    [t("common.notes")]: r.notes ?? "",
  }));
}
