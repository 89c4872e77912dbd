// The contacts sheet: every contact of the account, whatever the list shows.
import type { SheetRow } from "../../shell/spreadsheet/exportWorkbook";
import type { ContactSheetRow } from "../contactsList";

export function contactSheetRows(rows: ContactSheetRow[], t: (key: string) => string): SheetRow[] {
  return rows.map((r) => ({
    [t("contacts.type")]: t(`contacts.type_${r.type}`),
    [t("contacts.companyName")]: r.company_name ?? "",
    [t("contacts.contactName")]: r.contact_name ?? "",
    [t("contacts.email")]: r.email ?? "",
    [t("contacts.phone")]: r.phone ?? "",
    [t("contacts.nip")]: r.nip ?? "",
    [t("contacts.city")]: r.city ?? "",
    [t("contacts.totalOrders")]: r.total_orders,
    [t("contacts.totalRevenue")]: r.total_revenue,
    [t("contacts.tags")]: r.tags ?? "",
  }));
}
