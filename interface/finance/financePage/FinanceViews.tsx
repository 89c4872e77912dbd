// The payments tab's inner views: the month's result, operating costs, the
// JPK_FA check and the payment methods.
import { useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import type { TFunction } from "i18next";
import { DataTable } from "../../shell/table/DataTable";
import { WithoutRateNote } from "../../shell/components/WithoutRateNote";
import type { Column } from "../../shell/table/types";
import { formatCurrency, formatNumber } from "../../shell/format";
import { useToast } from "../../shell/notices/ToastProvider";
import { failureText as errorText } from "../../shell/components/useSavingAction";
import { todayIso } from "../financeDates";
import { checkJpkFaInvoices, type JpkFaIssue, type MonthlyPnl, type PaymentMethodShare, type UnconvertedSum } from "../financeReports";
import { addOperatingCost, costCategories, paymentMethodLabelKey } from "../payments";

const FIRST_YEAR = 2023;
const years = () => Array.from({ length: Math.max(1, new Date().getFullYear() - FIRST_YEAR + 1) }, (_, i) => FIRST_YEAR + i);
const CATEGORY_KEYS: Record<string, string> = { rent: "catRent", utilities: "catUtilities", salary: "catSalary", marketing: "catMarketing", other: "catOther" };

function MonthPicker({ year, month, onYear, onMonth }: { year: number; month: number; onYear(y: number): void; onMonth(m: number): void }) {
  const { t } = useTranslation();
  return (
    <div className="sales-toolbar">
      <select aria-label={t("financePage.year")} name="year" value={year} onChange={(e) => onYear(Number(e.target.value))}>
        {years().map((y) => <option key={y} value={y}>{y}</option>)}
      </select>
      <select aria-label={t("financePage.month")} name="month" value={month} onChange={(e) => onMonth(Number(e.target.value))}>
        {Array.from({ length: 12 }, (_, i) => i + 1).map((m) => <option key={m} value={m}>{m}</option>)}
      </select>
    </div>
  );
}

/** The note on foreign amounts a PLN figure leaves out for want of a rate; nothing when there are none. */
export function withoutRateText(t: TFunction, language: string, sums: readonly UnconvertedSum[]): string | undefined {
  if (sums.length === 0) return undefined;
  return t("financePage.withoutRate", { amounts: sums.map((s) => formatCurrency(s.amount, s.currency, language)).join(", ") });
}

export function UnconvertedNote({ sums }: { sums: readonly UnconvertedSum[] }) {
  const { t, i18n } = useTranslation();
  return <WithoutRateNote text={withoutRateText(t, i18n.language, sums)} />;
}

export function PnlView({ pnl, withoutRate, ...picker }: {
  pnl: MonthlyPnl; withoutRate: readonly UnconvertedSum[]; year: number; month: number; onYear(y: number): void; onMonth(m: number): void;
}) {
  const { t, i18n } = useTranslation();
  const money = (v: number) => formatCurrency(v, "PLN", i18n.language);
  const tone = (v: number) => (v >= 0 ? "money-pos" : "money-neg");
  return (
    <div className="sales-page">
      <MonthPicker {...picker} />
      <table className="plain-table" data-testid="pnl">
        <tbody>
          <tr><td>{t("financePage.revenue")}</td><td className="num">{money(pnl.revenue)}</td></tr>
          <tr><td>{t("financePage.materialCosts")}</td><td className="num money-neg">-{money(pnl.materialCosts)}</td></tr>
          <tr><td>{t("financePage.operatingCosts")}</td><td className="num money-neg">-{money(pnl.operatingCosts)}</td></tr>
          <tr><td><strong>{t("financePage.netProfit")}</strong></td><td className={`num ${tone(pnl.netProfit)}`}><strong>{money(pnl.netProfit)}</strong></td></tr>
          <tr><td>{t("financePage.margin")}</td><td className="num">{formatNumber(pnl.margin, 2, i18n.language)}%</td></tr>
        </tbody>
      </table>
      <UnconvertedNote sums={withoutRate} />
    </div>
  );
}

export function CostsView({ accountId, canEdit, onSaved }: { accountId: string; canEdit: boolean; onSaved(): void }) {
  const { t } = useTranslation();
  const toast = useToast();
  const [description, setDescription] = useState("");
  const [amount, setAmount] = useState("");
  const [category, setCategory] = useState("other");
  const [date, setDate] = useState(todayIso());
  const submit = async (event: FormEvent) => {
    event.preventDefault();
    if (!description.trim() || amount.trim() === "") return;
    try {
      await addOperatingCost(accountId, description, Number(amount), category, date);
      toast.success(t("common.success"));
      setDescription("");
      setAmount("");
      onSaved();
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };
  return (
    <form className="sales-form" onSubmit={submit} aria-label={t("financePage.addCost")}>
      <h2 className="sales-section-title wide">{t("financePage.addCost")}</h2>
      <label className="sales-field">{t("financePage.costDescription")}<input name="costDescription" value={description} onChange={(e) => setDescription(e.target.value)} /></label>
      <label className="sales-field">{t("financePage.costAmount")}<input name="costAmount" type="number" step={0.01} value={amount} onChange={(e) => setAmount(e.target.value)} /></label>
      <label className="sales-field">{t("financePage.costCategory")}
        <select name="costCategory" value={category} onChange={(e) => setCategory(e.target.value)}>
          {costCategories.map((c) => <option key={c} value={c}>{t(`financePage.${CATEGORY_KEYS[c]}`)}</option>)}
        </select>
      </label>
      <label className="sales-field">{t("financePage.costDate")}<input name="costDate" type="date" value={date} onChange={(e) => setDate(e.target.value)} /></label>
      <div><button type="submit" className="btn btn-primary" disabled={!canEdit}>{t("common.save")}</button></div>
    </form>
  );
}

export function JpkView({ accountId }: { accountId: string }) {
  const { t } = useTranslation();
  const toast = useToast();
  const now = new Date();
  const [year, setYear] = useState(now.getFullYear());
  const [month, setMonth] = useState(now.getMonth() + 1);
  const [result, setResult] = useState<{ valid: boolean; errors: JpkFaIssue[] } | null>(null);
  const check = async () => {
    try {
      setResult(await checkJpkFaInvoices(accountId, year, month));
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };
  const columns: Column<JpkFaIssue>[] = [
    { key: "invoiceNumber", header: t("financePage.invoice"), render: (r) => <span translate="no">{r.invoiceNumber || r.invoiceId.slice(0, 8)}</span> },
    { key: "missingFields", header: t("financePage.missingFields"), render: (r) => <span translate="no">{r.missingFields.join(", ")}</span> },
  ];
  return (
    <div className="sales-page">
      <div className="sales-toolbar">
        <MonthPicker year={year} month={month} onYear={setYear} onMonth={setMonth} />
        <button type="button" className="btn btn-primary" onClick={check}>{t("financePage.generateJPK")}</button>
      </div>
      {result?.valid && <p className="money-pos" role="status">{t("financePage.jpkValid")}</p>}
      {result && !result.valid && (
        <>
          <p className="money-neg" role="status">{t("financePage.jpkInvalid")}</p>
          <DataTable columns={columns} rows={result.errors} rowKey={(r) => r.invoiceId} />
        </>
      )}
    </div>
  );
}

export function MethodsView({ methods, withoutRate }: { methods: PaymentMethodShare[]; withoutRate: readonly UnconvertedSum[] }) {
  const { t, i18n } = useTranslation();
  const columns: Column<PaymentMethodShare>[] = [
    { key: "method", header: t("financePage.method"), render: (r) => paymentMethodLabelKey(r.method) ? t(paymentMethodLabelKey(r.method) as string) : <span translate="no">{r.method}</span> },
    { key: "count", header: t("financePage.quantity"), className: "num" },
    { key: "totalAmount", header: t("financePage.total"), className: "num", render: (r) => formatCurrency(r.totalAmount, "PLN", i18n.language) },
    { key: "percentage", header: "%", className: "num", render: (r) => `${formatNumber(r.percentage, 2, i18n.language)}%` },
  ];
  return (
    <div className="sales-page">
      <UnconvertedNote sums={withoutRate} />
      <DataTable columns={columns} rows={methods} rowKey={(r) => r.method} empty={t("financePage.noPayments")} />
    </div>
  );
}
