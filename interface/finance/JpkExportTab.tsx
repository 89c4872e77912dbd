// The "jpk" tab of the finance page: one month's VAT tax file, checked and
// exported, with the month's summary, its documents and the export history.
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { FileDown, Loader2, ShieldCheck } from "lucide-react";
import { useAuth } from "../shell/auth";
import { Skeleton } from "../shell/components/Skeleton";
import { formatCurrency, formatDate } from "../shell/format";
import { useToast } from "../shell/notices";
import { usePermissions } from "../shell/permissions";
import { DataTable } from "../shell/table/DataTable";
import type { Column } from "../shell/table/types";
import { validateJpk, type JpkValidationResult } from "./jpkChecks";
import { defaultJpkPeriod, jpkCheckInput, jpkSummary, loadJpkPeriod, plnFactor, splitGtuText, type JpkDocument, type JpkPeriodData } from "./jpkData";
import { exportJpkFile, lastJpkExport, loadJpkHistory, type JpkExportRow } from "./jpkFile";
import { JpkCheckResult } from "./JpkCheckResult";
import "./financeTabs.css";

export interface JpkExportTabProps {
  lastMutation: number;
  onMutate(): void;
}

const STATUS_TONE: Record<string, string> = { generated: "muted", validated: "accent", sent: "warn", accepted: "success", rejected: "danger" };
const pad2 = (n: number) => String(n).padStart(2, "0");
const LISTED_ERRORS = 3;
/** The first errors of a check, with their rows, and how many more there are. */
const jpkErrorList = (found: JpkValidationResult) => {
  const shown = found.errors.slice(0, LISTED_ERRORS).map((e) => (e.record_index === undefined ? e.message : `${e.message} (wiersz ${e.record_index + 1})`));
  const more = found.errors.length - shown.length;
  return more > 0 ? `${shown.join("; ")}; ...i ${more} więcej` : shown.join("; ");
};

export function JpkExportTab({ lastMutation, onMutate }: JpkExportTabProps) {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const toast = useToast();
  const { canAccess } = usePermissions();
  const [period, setPeriod] = useState(() => defaultJpkPeriod(new Date()));
  const [correction, setCorrection] = useState(false);
  const [data, setData] = useState<JpkPeriodData | null>(null);
  const [loading, setLoading] = useState(true);
  const [result, setResult] = useState<JpkValidationResult | null>(null);
  const [history, setHistory] = useState<JpkExportRow[] | null>(null);
  const [busy, setBusy] = useState<"validate" | "export" | null>(null);
  // The month's latest export: a month exported already is exported again as a correction, which is proposed.
  const [earlier, setEarlier] = useState<JpkExportRow | null>(null);
  const seen = useRef(lastMutation);
  const [reloads, setReloads] = useState(0);
  const userId = user?.id ?? null;
  const lang = i18n.language;

  // A higher mutation counter than seen reloads the period.
  useEffect(() => {
    if (lastMutation > seen.current) {
      seen.current = lastMutation;
      setReloads((n) => n + 1);
    }
  }, [lastMutation]);

  useEffect(() => {
    if (!userId) return;
    let live = true;
    setResult(null);
    setLoading(true);
    loadJpkPeriod(userId, period.year, period.month).then(
      (loaded) => live && setData(loaded),
      (error) => console.warn("[JpkExportTab] period could not be read:", error),
    ).finally(() => live && setLoading(false));
    lastJpkExport(userId, period.year, period.month).then(
      (found) => {
        if (!live) return;
        setEarlier(found);
        setCorrection(found !== null);
      },
      (error) => console.warn("[JpkExportTab] earlier exports could not be read:", error),
    );
    return () => {
      live = false;
    };
  }, [userId, period.year, period.month, reloads]);

  const loadHistory = useCallback(async () => {
    if (!userId) return;
    try {
      setHistory(await loadJpkHistory(userId));
    } catch (error) {
      console.warn("[JpkExportTab] history could not be read:", error);
    }
  }, [userId]);
  useEffect(() => {
    void loadHistory();
  }, [loadHistory]);

  if (!userId) return null;
  if (loading && !data) return <Skeleton count={6} />;

  const documents = data?.documents ?? [];
  const summary = jpkSummary(data ?? { documents: [], rates: new Map() });
  const purpose = correction ? 2 : 1;
  const errorText = (error: unknown) => (error instanceof Error && error.message ? error.message : t("common.errorNoReason"));

  const validate = () => {
    if (!data) return;
    setBusy("validate");
    try {
      const checked = validateJpk({ period, purpose, company: data.company, ...jpkCheckInput(data) });
      setResult(checked);
      if (!checked.valid) toast.error(t("jpk.validationFailed", { count: checked.errors.length }));
      else if (checked.warnings.length > 0) toast.success(t("jpk.validationWarnings", { count: checked.warnings.length }));
      else toast.success(t("jpk.validationSuccess"));
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setBusy(null);
    }
  };

  const exportFile = async () => {
    if (!data) return;
    setBusy("export");
    try {
      // An export goes whatever the check finds, and says what it was exported with.
      const found = validateJpk({ period, purpose, company: data.company, ...jpkCheckInput(data) });
      if (await exportJpkFile(userId, period, data, purpose, result)) {
        if (found.errors.length === 0) toast.success(t("jpk.exportSuccess"));
        else toast.notify(t("jpk.exportedWithErrors", { count: found.errors.length, errors: jpkErrorList(found) }), "warning", 15_000);
        // The month is exported now: a next export of it is a correction.
        setEarlier(await lastJpkExport(userId, period.year, period.month));
        setCorrection(true);
        await loadHistory();
        onMutate();
      }
    } catch (error) {
      toast.error(errorText(error));
    } finally {
      setBusy(null);
    }
  };

  const thisYear = new Date().getFullYear();
  const plnAmount = (d: JpkDocument, amount: number) => {
    const factor = plnFactor(d);
    return factor === null ? formatCurrency(amount, d.currency, lang) : formatCurrency(amount * factor, "PLN", lang);
  };
  const columns: Column<JpkDocument>[] = [
    { key: "doc_number", header: t("documents.number") },
    { key: "doc_type", header: t("jpk.type") },
    { key: "issue_date", header: t("documents.issueDate"), render: (d) => formatDate(d.issue_date, lang) },
    { key: "counterparty_name", header: t("documents.counterparty"), render: (d) => d.counterparty_name || "—" },
    // In PLN, a foreign document at its own rate, as in the file; one without a rate in its own currency.
    { key: "total_net", header: t("documents.totalNet"), render: (d) => plnAmount(d, d.total_net) },
    { key: "total_vat", header: t("jpk.vatColumn"), render: (d) => plnAmount(d, d.total_vat) },
    { key: "total_gross", header: t("documents.totalGross"), render: (d) => plnAmount(d, d.total_gross) },
    {
      key: "gtu_codes",
      header: "GTU",
      render: (d) => {
        const codes = splitGtuText(d.gtu_codes);
        return codes.length === 0 ? "—" : codes.map((c, i) => <span key={i} className="fin-pill">{c.replace(/^GTU_/, "")}</span>);
      },
    },
  ];
  const historyColumns: Column<JpkExportRow>[] = [
    { key: "generated_at", header: t("jpk.history.date"), render: (r) => formatDate(r.generated_at, lang) },
    { key: "period", header: t("jpk.history.period"), render: (r) => `${pad2(r.period_month)}/${r.period_year}` },
    {
      key: "purpose",
      header: t("jpk.history.purpose"),
      render: (r) => (r.is_correction ? <span className="fin-pill fin-pill--warn">{t("jpk.correction")}</span> : <span className="fin-pill fin-pill--success">{t("jpk.submission")}</span>),
    },
    { key: "document_count", header: t("jpk.history.docCount") },
    { key: "vat_due", header: t("jpk.history.vatDue"), render: (r) => <span className={r.vat_due > 0 ? "fin-danger" : "fin-success"}>{formatCurrency(r.vat_due, "PLN", lang)}</span> },
    { key: "status", header: "Status", render: (r) => <span className={`fin-pill fin-pill--${STATUS_TONE[r.status] ?? "muted"}`}>{t(`jpk.status.${r.status}`, { defaultValue: r.status })}</span> },
  ];
  const empty = documents.length === 0;
  // Counted nowhere in the figures above until they have a rate: said, never left out silently.
  const unconverted = documents.filter((d) => data?.unconverted.has(d.id));

  return (
    <div className="fin-tab" data-testid="jpk-tab">
      <div className="fin-actions">
        <button type="button" className="btn" onClick={validate} disabled={empty || busy === "validate"}>
          {busy === "validate" ? <Loader2 className="fin-spin" aria-hidden="true" /> : <ShieldCheck aria-hidden="true" />} {t("jpk.validate")}
        </button>
        <button type="button" className="btn btn-primary" onClick={exportFile} disabled={empty || busy === "export" || !canAccess("finance", "edit")}>
          {busy === "export" ? <Loader2 className="fin-spin" aria-hidden="true" /> : <FileDown aria-hidden="true" />} {t("jpk.exportXml")}
        </button>
      </div>
      <section className="fin-card" aria-label={t("jpk.periodSelection")}>
        <h3>{t("jpk.periodSelection")}</h3>
        <div className="fin-row">
          <label className="fin-field">
            {t("jpk.year")}
            <select name="jpk_year" value={period.year} onChange={(e) => setPeriod({ ...period, year: Number(e.target.value) })}>
              {Array.from({ length: 6 }, (_, i) => thisYear - i).map((y) => (
                <option key={y} value={y}>{y}</option>
              ))}
            </select>
          </label>
          <label className="fin-field">
            {t("jpk.month")}
            <select name="jpk_month" value={period.month} onChange={(e) => setPeriod({ ...period, month: Number(e.target.value) })}>
              {Array.from({ length: 12 }, (_, i) => i + 1).map((m) => (
                <option key={m} value={m}>{pad2(m)}</option>
              ))}
            </select>
          </label>
          <label className="fin-check">
            <input type="checkbox" name="jpk_correction" checked={correction} onChange={(e) => setCorrection(e.target.checked)} />
            {t("jpk.correctionLabel")}
          </label>
          {earlier && (
            <p className="muted" role="note" data-testid="jpk-earlier">
              {t(correction ? "jpk.alreadyExported" : "jpk.alreadyExportedUnticked", { date: formatDate(earlier.generated_at, lang) })}
            </p>
          )}
        </div>
      </section>
      <section className="fin-card" aria-label={t("jpk.summary")} data-testid="jpk-summary">
        <h3>{t("jpk.summary")}</h3>
        <dl className="fin-figures">
          <div><dt>{t("jpk.docCount")}</dt><dd>{summary.documentCount}</dd></div>
          <div><dt>{t("jpk.salesCount")}</dt><dd>{summary.salesCount}</dd></div>
          <div><dt>{t("jpk.purchaseCount")}</dt><dd>{summary.purchaseCount}</dd></div>
          <div><dt>P_38 ({t("jpk.vatOutput")})</dt><dd>{formatCurrency(summary.P_38, "PLN", lang)}</dd></div>
          <div><dt>P_48 ({t("jpk.vatInput")})</dt><dd>{formatCurrency(summary.P_48, "PLN", lang)}</dd></div>
          <div><dt>P_51 ({t("jpk.vatDue")})</dt><dd className={summary.P_51 > 0 ? "fin-danger" : "fin-success"}>{formatCurrency(summary.P_51, "PLN", lang)}</dd></div>
        </dl>
        {unconverted.length > 0 && (
          <p className="fin-danger" role="note" data-testid="jpk-without-rate">
            {t("jpk.withoutRate", { documents: unconverted.map((d) => `${d.doc_number} (${data?.unconverted.get(d.id) ?? d.currency})`).join(", ") })}
          </p>
        )}
      </section>
      {result && <JpkCheckResult result={result} />}
      <section className="fin-card" aria-label={t("jpk.documentList")}>
        <h3>{t("jpk.documentList")} ({documents.length})</h3>
        <DataTable columns={columns} rows={documents} rowKey={(d) => d.id} empty={t("jpk.noDocuments")} />
      </section>
      <section className="fin-card" aria-label={t("jpk.history.title")} data-testid="jpk-history">
        <h3>{t("jpk.history.title")}</h3>
        {history === null ? <Skeleton count={3} /> : history.length === 0 ? <p className="muted">{t("jpk.history.empty")}</p> : <DataTable columns={historyColumns} rows={history} rowKey={(r) => r.id} />}
      </section>
    </div>
  );
}
