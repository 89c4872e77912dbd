// The payments tab: receivables, overdue invoices, aging, the month's result,
// operating costs, the JPK_FA check and the payment methods of the last 90 days.
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { Tabs } from "../../shell/components/Tabs";
import { Skeleton } from "../../shell/components/Skeleton";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { formatCurrency, formatDate } from "../../shell/format";
import { daysBefore, todayIso } from "../financeDates";
import {
  getAgingPage, getMonthlyPnl, getOverduePage, getOverpaidInvoices, getPaymentMethodBreakdown, unconvertedFigures, type AgingRow, type MonthlyPnl,
  type OverdueInvoice, type OverpaidInvoice, type PaymentMethodShare, type UnconvertedFigures,
} from "../financeReports";
import type { PageResult } from "../../shell/data/db";
import { CostsView, JpkView, MethodsView, PnlView, UnconvertedNote, withoutRateText } from "./FinanceViews";
import { PaymentDialog } from "./PaymentDialog";

type Paging = { page: number; pageSize: number };
const pagerOf = (at: Paging, total: number, set: (next: Paging) => void) => ({
  page: at.page, pageSize: at.pageSize, total, onPageChange: (page: number) => set({ ...at, page }), onPageSizeChange: (pageSize: number) => set({ page: 1, pageSize }),
});

const INNER = ["dashboard", "overdue", "aging", "overpaid", "pnl", "costs", "jpk", "methods"] as const;
const INNER_LABELS: Record<Exclude<(typeof INNER)[number], "jpk">, string> = {
  dashboard: "financePage.dashboard", overdue: "financePage.overdue", aging: "financePage.aging", overpaid: "financePage.overpaid",
  pnl: "financePage.pnl", costs: "financePage.operatingCosts", methods: "financePage.paymentMethods",
};

// The overdue list and the aging report are read a page at a time; the cards count all of them.
interface Figures {
  overdue: PageResult<OverdueInvoice> & { remaining: number }; aging: PageResult<AgingRow>; pnl: MonthlyPnl;
  methods: PaymentMethodShare[];
  /** Invoices paid beyond what they come to once corrected: what the farm owes back. */
  overpaid: OverpaidInvoice[];
  /** What those PLN figures leave out: foreign amounts of documents without a rate. */
  unconverted: UnconvertedFigures;
}

export function PaymentsTab({ onMutate }: { onMutate(): void }) {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const { canAccess } = usePermissions();
  const accountId = user?.id ?? "";
  const now = new Date();
  const [year, setYear] = useState(now.getFullYear());
  const [month, setMonth] = useState(now.getMonth() + 1);
  const [inner, setInner] = useState<string>("dashboard");
  const [figures, setFigures] = useState<Figures | null>(null);
  const [paying, setPaying] = useState(false);
  const canEdit = canAccess("finance", "edit");
  const [overduePage, setOverduePage] = useState({ page: 1, pageSize: 50 });
  const [agingPage, setAgingPage] = useState({ page: 1, pageSize: 50 });

  const load = useCallback(async () => {
    if (!accountId) return;
    try {
      const today = todayIso();
      const from = daysBefore(today, 90);
      const [overdue, aging, pnl, methods, unconverted, overpaid] = await Promise.all([
        getOverduePage(accountId, overduePage.page, overduePage.pageSize),
        getAgingPage(accountId, agingPage.page, agingPage.pageSize), getMonthlyPnl(accountId, year, month),
        getPaymentMethodBreakdown(accountId, from, today), unconvertedFigures(accountId, { year, month }, from, today), getOverpaidInvoices(accountId),
      ]);
      setFigures({ overdue, aging, pnl, methods, unconverted, overpaid });
    } catch (error) {
      console.error("[Finance] load error:", error);
    }
  }, [accountId, year, month, overduePage, agingPage]);
  useEffect(() => {
    void load();
  }, [load]);

  if (!figures) return <Skeleton variant="line" count={8} />;
  const lang = i18n.language;
  const money = (v: number) => formatCurrency(v, "PLN", lang);
  const overdueColumns: Column<OverdueInvoice>[] = [
    { key: "invoiceId", header: t("financePage.invoice"), sortable: true, render: (r) => <code translate="no">{r.invoiceId.slice(0, 8)}</code> },
    { key: "grossAmount", header: t("financePage.grossAmount"), sortable: true, className: "num", render: (r) => money(r.grossAmount) },
    { key: "totalPaid", header: t("financePage.paid"), sortable: true, className: "num", render: (r) => money(r.totalPaid) },
    { key: "remaining", header: t("financePage.remaining"), sortable: true, className: "num money-neg", render: (r) => money(r.remaining) },
    { key: "dueDate", header: t("common.date"), sortable: true, render: (r) => formatDate(r.dueDate, lang) },
    { key: "daysOverdue", header: t("financePage.daysOverdue"), sortable: true, className: "num", render: (r) => `${r.daysOverdue} ${t("financePage.days")}` },
  ];
  const bucket = (key: keyof AgingRow) => (r: AgingRow) => <span className={key === "days90plus" && r.days90plus > 0 ? "money-neg" : undefined}>{money(r[key] as number)}</span>;
  const agingColumns: Column<AgingRow>[] = [
    { key: "customerName", header: t("financePage.customer"), sortable: true, render: (r) => <span translate="no">{r.customerName}</span> },
    { key: "current", header: "0-30", sortable: true, className: "num", render: bucket("current") },
    { key: "days31_60", header: "31-60", sortable: true, className: "num", render: bucket("days31_60") },
    { key: "days61_90", header: "61-90", sortable: true, className: "num", render: bucket("days61_90") },
    { key: "days90plus", header: "90+", sortable: true, className: "num", render: bucket("days90plus") },
    { key: "total", header: t("financePage.total"), sortable: true, className: "num", render: (r) => <strong>{money(r.total)}</strong> },
  ];
  const overpaidColumns: Column<OverpaidInvoice>[] = [
    { key: "docNumber", header: t("financePage.invoice"), sortable: true, render: (r) => <span translate="no">{r.docNumber}</span> },
    { key: "customerName", header: t("financePage.customer"), sortable: true, render: (r) => <span translate="no">{r.customerName}</span> },
    { key: "owed", header: t("financePage.owedAfterCorrections"), sortable: true, className: "num", render: (r) => formatCurrency(r.owed, r.currency, lang) },
    { key: "paid", header: t("financePage.paid"), sortable: true, className: "num", render: (r) => formatCurrency(r.paid, r.currency, lang) },
    { key: "excess", header: t("financePage.refund"), sortable: true, className: "num money-neg", render: (r) => <strong>{formatCurrency(r.excess, r.currency, lang)}</strong> },
  ];
  const card = (label: string, value: string, tone?: "pos" | "neg", note?: string) => (
    <div className="finance-card">
      <span className="label">{label}</span><span className={`value${tone ? ` money-${tone}` : ""}`}>{value}</span>
      {note && <span className="note">{note}</span>}
    </div>
  );
  const pnlTone = (v: number) => (v >= 0 ? "pos" : "neg");
  return (
    <>
      <Tabs size="sm" syncUrl={false} activeTab={inner} onTabChange={setInner}
        tabs={INNER.map((id) => ({ id, label: id === "jpk" ? "JPK" : t(INNER_LABELS[id]) }))}>
        <div className="sales-page">
          <div className="finance-cards">
            {card(t("financePage.overdueCount"), String(figures.overdue.total), figures.overdue.total > 0 ? "neg" : "pos")}
            {card(t("financePage.overdueTotal"), money(figures.overdue.remaining), undefined, withoutRateText(t, lang, figures.unconverted.receivables))}
            {card(t("financePage.revenue"), money(figures.pnl.revenue), pnlTone(figures.pnl.revenue), withoutRateText(t, lang, figures.unconverted.revenue))}
            {/* Not the dashboard's 30-day sales profit: say what this one counts. */}
            {card(t("financePage.netProfit"), money(figures.pnl.netProfit), pnlTone(figures.pnl.netProfit), t("financePage.netProfitNote"))}
            {figures.overpaid.length > 0 && card(t("financePage.overpaidCount"), String(figures.overpaid.length), "neg",
              figures.overpaid.map((r) => `${r.docNumber}: ${formatCurrency(r.excess, r.currency, lang)}`).join(", "))}
          </div>
          {canEdit && <div><button type="button" className="btn btn-primary" onClick={() => setPaying(true)}>{t("financePage.registerPayment")}</button></div>}
        </div>
        <div className="sales-page">
          <UnconvertedNote sums={figures.unconverted.receivables} />
          <DataTable columns={overdueColumns} rows={figures.overdue.rows} rowKey={(r) => r.invoiceId} empty={t("financePage.noOverdue")}
            pageSize={overduePage.pageSize} serverPagination={pagerOf(overduePage, figures.overdue.total, setOverduePage)} />
        </div>
        <div className="sales-page">
          <UnconvertedNote sums={figures.unconverted.receivables} />
          <DataTable columns={agingColumns} rows={figures.aging.rows} rowKey={(r) => r.customerId} empty={t("financePage.noAging")}
            pageSize={agingPage.pageSize} serverPagination={pagerOf(agingPage, figures.aging.total, setAgingPage)} />
        </div>
        <div className="sales-page" data-testid="overpaid">
          <DataTable columns={overpaidColumns} rows={figures.overpaid} rowKey={(r) => r.invoiceId} empty={t("financePage.noOverpaid")} />
        </div>
        <PnlView pnl={figures.pnl} withoutRate={figures.unconverted.revenue} year={year} month={month} onYear={setYear} onMonth={setMonth} />
        <CostsView accountId={accountId} canEdit={canEdit} onSaved={() => { void load(); onMutate(); }} />
        <JpkView accountId={accountId} />
        <MethodsView methods={figures.methods} withoutRate={figures.unconverted.payments} />
      </Tabs>
      <PaymentDialog open={paying} accountId={accountId} onClose={() => setPaying(false)}
        onSaved={() => { setPaying(false); void load(); onMutate(); }} />
    </>
  );
}
