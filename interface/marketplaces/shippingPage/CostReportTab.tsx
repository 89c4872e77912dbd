// Shipping costs per carrier over the chosen filters.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { formatCurrency } from "../../shell/format";
import { DateField } from "../../shell/components/DateField";
import { SearchableSelect } from "../../shell/components/SearchableSelect";
import { getShippingCostReport, type CostReportFilters } from "../shipping/shipping";
import { CARRIERS, carrierNames, isCarrier, type ShippingCostSummary } from "../shipping/shippingRules";
import { searchShippingCustomers } from "../shipping/shippingQueries";

export function CostReportTab({ userId }: { userId: string }) {
  const { t, i18n } = useTranslation();
  const [filters, setFilters] = useState<CostReportFilters>({});
  const [report, setReport] = useState<ShippingCostSummary | null>(null);
  const set = (key: keyof CostReportFilters, value: string) => setFilters((f) => ({ ...f, [key]: value || undefined }));
  const money = (value: number) => formatCurrency(value, "PLN", i18n.language);
  const run = async () => {
    try {
      setReport(await getShippingCostReport(userId, filters));
    } catch {
      setReport(null);
    }
  };
  return (
    <div className="mp-tab">
      <div className="mp-status-actions">
        <select aria-label={t("shipping.carrier")} value={filters.carrier ?? ""} onChange={(e) => set("carrier", e.target.value)}>
          <option value="">{t("shipping.allCarriers")}</option>
          {CARRIERS.map((c) => <option key={c} value={c}>{carrierNames[c]}</option>)}
        </select>
        <DateField name="dateFrom" label={t("shipping.dateFrom")} value={filters.dateFrom ?? ""} onChange={(date) => set("dateFrom", date)} />
        <DateField name="dateTo" label={t("shipping.dateTo")} value={filters.dateTo ?? ""} onChange={(date) => set("dateTo", date)} />
        {/* An account has thousands of customers: the names are searched as the user types. */}
        <SearchableSelect inline name="customer" label={t("shipping.customer")} value={filters.customerName ?? ""} emptyLabel={t("shipping.allCustomers")}
          current={filters.customerName ? { id: filters.customerName, name: filters.customerName } : null}
          search={async (text) => (await searchShippingCustomers(userId, text)).map((name) => ({ id: name, name }))}
          onChange={(name) => set("customerName", name)} />
        <button type="button" className="btn btn-primary" onClick={() => void run()}>{t("shipping.generateReport")}</button>
      </div>
      {report && report.byCarrier.length > 0 && (
        <div data-testid="cost-report">
          <table className="mp-report">
            <thead><tr><th>{t("shipping.carrier")}</th><th className="num">{t("shipping.labelCount")}</th><th className="num">{t("shipping.totalCost")}</th></tr></thead>
            <tbody>
              {report.byCarrier.map((row) => (
                <tr key={row.carrier}>
                  <td>{isCarrier(row.carrier) ? carrierNames[row.carrier] : row.carrier}</td>
                  <td className="num">{row.count}</td>
                  <td className="num">{money(row.totalCost)}</td>
                </tr>
              ))}
            </tbody>
          </table>
          <p><strong>{t("shipping.totalCost")}: {money(report.totalCost)}</strong></p>
        </div>
      )}
    </div>
  );
}
