// Invoices received through KSeF, and the download of a date range of them.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Download, Inbox, Loader2 } from "lucide-react";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { formatCurrency, formatDate } from "../../shell/format";
import type { DocumentRecord } from "../documents";

export interface ReceivedInvoicesProps {
  rows: DocumentRecord[];
  onDownload(from: string, to: string): Promise<void>;
}

export function ReceivedInvoices({ rows, onDownload }: ReceivedInvoicesProps) {
  const { t, i18n } = useTranslation();
  const [from, setFrom] = useState("");
  const [to, setTo] = useState("");
  const [busy, setBusy] = useState(false);
  const run = async () => {
    setBusy(true);
    try {
      await onDownload(from, to);
    } finally {
      setBusy(false);
    }
  };
  const columns: Column<DocumentRecord>[] = [
    { key: "ksef_number", header: t("ksef.columns.ksefNumber"), render: (r) => <code translate="no">{r.ksef_number as string}</code> },
    { key: "issue_date", header: t("documents.issueDate"), render: (r) => formatDate(r.issue_date, i18n.language) },
    { key: "counterparty_name", header: t("documents.counterparty"), render: (r) => r.counterparty_name || "—" },
    { key: "counterparty_nip", header: "NIP", render: (r) => r.counterparty_nip || "—" },
    { key: "total_gross", header: t("documents.totalGross"), className: "num", render: (r) => formatCurrency(r.total_gross, r.currency, i18n.language) },
  ];
  return (
    <section className="doc-section card">
      <h2 className="sales-section-title"><Inbox size={16} aria-hidden="true" /> {t("ksef.download.sectionTitle")}</h2>
      <div className="sales-toolbar">
        <label className="sales-field inline">{t("ksef.download.from")}<input type="date" name="receivedFrom" value={from} onChange={(e) => setFrom(e.target.value)} /></label>
        <label className="sales-field inline">{t("ksef.download.to")}<input type="date" name="receivedTo" value={to} onChange={(e) => setTo(e.target.value)} /></label>
        <button type="button" className="btn" onClick={run} disabled={busy}>
          {busy ? <Loader2 size={14} className="spin" aria-hidden="true" /> : <Download size={14} aria-hidden="true" />} {t("ksef.download.trigger")}
        </button>
        <span className="muted">{t("ksef.download.maxRangeHint")}</span>
      </div>
      {rows.length === 0 ? <p className="muted">{t("ksef.download.empty")}</p> : <DataTable columns={columns} rows={rows} rowKey={(r) => r.id} />}
    </section>
  );
}
