// The sales sheet: the loaded page, margins unrounded.
import type { SheetRow } from "../../shell/spreadsheet/exportWorkbook";
import { saleMargin, type SaleListRow } from "../salesRegister";

export const SALE_EXPORT_WIDTHS = [16, 22, 18, 14, 10, 14, 14, 14, 14, 12];

export function saleSheetRows(rows: SaleListRow[], t: (key: string) => string): SheetRow[] {
  return rows.map((r) => ({
    [t("sales.soldAt")]: r.sold_at,
    [t("sales.model")]: r.model_name ?? "",
    [t("sales.customer")]: r.customer_name ?? "",
    [t("sales.channel")]: r.channel ?? "",
    [t("sales.quantity")]: r.quantity,
    [t("sales.unitPrice")]: r.unit_price,
    [t("sales.totalPrice")]: r.total_price,
    [t("sales.totalCost")]: r.total_cost,
    [t("sales.profit")]: r.profit,
    [t("sales.margin")]: saleMargin(r) ?? 0,
  }));
}
