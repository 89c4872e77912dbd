// The columns of the documents page's tables: invoices and warehouse notes,
// pro formas, and quotes with their state and the document issued from them.
import type { TFunction } from "i18next";
import { Eye, FileDown, FileSpreadsheet, Printer, Send, Trash2 } from "lucide-react";
import type { Column } from "../../shell/table/types";
import { formatCurrency, formatDate } from "../../shell/format";
import type { DocumentRecord } from "../documents";
import { plnFactor } from "../currencies";
import type { DocumentLists } from "../documentLists";
import { quoteExpired } from "../documentActions";
import { KsefStatusBadge, UpoMark } from "./KsefParts";

export interface RowActions {
  print(doc: DocumentRecord): void;
  exportSheet(doc: DocumentRecord): void;
  remove(doc: DocumentRecord): void;
  send(doc: DocumentRecord): void;
  viewUpo(doc: DocumentRecord): void;
  exportUpo(doc: DocumentRecord): void;
  convert(quote: DocumentRecord, target: "PRO" | "FV"): void;
  invoiceProforma(proforma: DocumentRecord): void;
}

export interface ColumnContext {
  t: TFunction;
  language: string;
  ksef: boolean;
  sending: boolean;
  canCreate: boolean;
  canEdit: boolean;
  data: Pick<DocumentLists, "upo" | "quoteDetails" | "quoteLinks"> | null;
  today: string;
  actions: RowActions;
}

const button = (label: string, onClick: () => void, icon: React.ReactNode, extra: { danger?: boolean; disabled?: boolean } = {}) => (
  <button type="button" className={`icon-btn${extra.danger ? " danger" : ""}`} title={label} aria-label={label} disabled={extra.disabled} onClick={onClick}>{icon}</button>
);

function outputButtons(c: ColumnContext, r: DocumentRecord) {
  return (
    <>
      {button("PDF", () => c.actions.print(r), <Printer size={14} aria-hidden="true" />)}
      {button("Excel", () => c.actions.exportSheet(r), <FileSpreadsheet size={14} aria-hidden="true" />)}
      {c.canEdit && button(c.t("common.delete"), () => c.actions.remove(r), <Trash2 size={14} aria-hidden="true" />, { danger: true })}
    </>
  );
}

const base = (c: ColumnContext): Column<DocumentRecord>[] => [
  { key: "doc_number", header: c.t("documents.number"), render: (r) => <span translate="no">{r.doc_number}</span> },
];
const issue = (c: ColumnContext): Column<DocumentRecord> => ({ key: "issue_date", header: c.t("documents.issueDate"), render: (r) => formatDate(r.issue_date, c.language) });
const party = (c: ColumnContext): Column<DocumentRecord> => ({ key: "counterparty_name", header: c.t("documents.counterparty"), render: (r) => r.counterparty_name ? <span translate="no">{r.counterparty_name}</span> : "—" });
// An amount in the document's currency; one in a foreign currency still without its rate is marked,
// since no PLN total counts it yet.
const amount = (c: ColumnContext, r: DocumentRecord, value: number) => (
  <>
    {formatCurrency(value, r.currency, c.language)}
    {plnFactor(r) === null && <> <span className="pill pill-inprogress" title={c.t("docRate.noRateTitle")} data-testid="no-rate">{c.t("docRate.noRate")}</span></>}
  </>
);
const gross = (c: ColumnContext): Column<DocumentRecord> => ({ key: "total_gross", header: c.t("documents.totalGross"), className: "num", render: (r) => amount(c, r, r.total_gross) });

export function invoiceColumns(c: ColumnContext): Column<DocumentRecord>[] {
  const cols: Column<DocumentRecord>[] = [...base(c)];
  if (c.ksef) cols.push({ key: "ksef_number", header: c.t("ksef.columns.ksefNumber"), render: (r) => r.ksef_status === "accepted" && r.ksef_number ? <code className="ksef-number" translate="no">{r.ksef_number as string}</code> : "—" });
  cols.push(issue(c), party(c),
    { key: "total_net", header: c.t("documents.totalNet"), className: "num", render: (r) => amount(c, r, r.total_net) },
    gross(c),
    { key: "gtu_codes", header: c.t("jpk.gtuTitle"), render: (r) => r.gtu_codes ? <span className="gtu-pills">{r.gtu_codes.split(",").filter(Boolean).map((g) => <span key={g} className="pill">{g.replace("GTU_", "")}</span>)}</span> : "—" },
    { key: "mpp_required", header: "MPP", render: (r) => (r.mpp_required ? <span className="pill pill-inprogress">MPP</span> : "") });
  if (c.ksef) {
    cols.push({ key: "ksef_status", header: c.t("ksef.columns.status"), sortable: true, sortValue: (r) => r.ksef_status as string, render: (r) => <span className="ksef-cell"><KsefStatusBadge status={r.ksef_status as string} /> <UpoMark state={c.data?.upo.get(r.id)} /></span> });
  }
  cols.push({
    key: "actions", header: c.t("common.actions"), width: c.ksef ? 200 : 140, sortable: false,
    render: (r) => (
      <div className="row-actions">
        {c.ksef && c.canEdit && button(c.t("ksef.actions.send"), () => c.actions.send(r), <Send size={14} aria-hidden="true" />, { disabled: c.sending || r.ksef_status === "sending" || r.ksef_status === "accepted" })}
        {c.ksef && r.ksef_status === "accepted" && c.data?.upo.get(r.id) === "downloaded" && (
          <>
            {button(c.t("ksef.upo.view"), () => c.actions.viewUpo(r), <Eye size={14} aria-hidden="true" />)}
            {button(c.t("ksef.upo.export"), () => c.actions.exportUpo(r), <FileDown size={14} aria-hidden="true" />)}
          </>
        )}
        {outputButtons(c, r)}
      </div>
    ),
  });
  return cols;
}

export function proformaColumns(c: ColumnContext): Column<DocumentRecord>[] {
  const label = (s: string) => (["issued", "invoiced", "cancelled", "sent", "draft"].includes(s) ? c.t(`documents.proforma.status${s[0].toUpperCase()}${s.slice(1)}`) : s);
  return [
    ...base(c), issue(c), party(c), { key: "counterparty_nip", header: "NIP", render: (r) => r.counterparty_nip || "—" }, gross(c),
    { key: "status", header: c.t("common.status"), render: (r) => label(r.status) },
    {
      key: "actions", header: c.t("common.actions"), width: 220, sortable: false,
      render: (r) => (
        <div className="row-actions">
          {c.canCreate && r.status !== "cancelled" && (
            <button type="button" className="icon-btn" onClick={() => c.actions.invoiceProforma(r)}>{c.t("documents.proforma.actionIssueInvoice")}</button>
          )}
          {outputButtons(c, r)}
        </div>
      ),
    },
  ];
}

export function quoteColumns(c: ColumnContext): Column<DocumentRecord>[] {
  const validUntil = (r: DocumentRecord) => c.data?.quoteDetails.get(r.id)?.valid_until ?? null;
  const status = (r: DocumentRecord) => {
    const link = c.data?.quoteLinks.get(r.id);
    const expired = r.status === "issued" && quoteExpired(validUntil(r), c.today);
    const text = expired ? c.t("documents.quote.statusExpired")
      : r.status === "accepted" ? c.t("documents.quote.statusAccepted") : r.status === "issued" ? c.t("documents.quote.statusIssued") : r.status;
    return (
      <span>
        <span className={expired ? "quote-expired" : undefined}>{text}</span>
        {link && <span className="muted"> → <span translate="no">{link.doc_number}</span></span>}
      </span>
    );
  };
  return [
    ...base(c), issue(c), party(c),
    { key: "valid_until", header: c.t("documents.quote.validUntil"), render: (r) => (validUntil(r) ? formatDate(validUntil(r), c.language) : "—") },
    gross(c), { key: "status", header: c.t("common.status"), render: status },
    {
      key: "actions", header: c.t("common.actions"), width: 220, sortable: false,
      render: (r) => (
        <div className="row-actions">
          {c.canCreate && <button type="button" className="icon-btn" onClick={() => c.actions.convert(r, "PRO")}>{c.t("documents.quote.actionIssueProforma")}</button>}
          {c.canCreate && <button type="button" className="icon-btn" onClick={() => c.actions.convert(r, "FV")}>{c.t("documents.quote.actionIssueInvoice")}</button>}
          {outputButtons(c, r)}
        </div>
      ),
    },
  ];
}
