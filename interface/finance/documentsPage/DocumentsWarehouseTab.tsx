// The register of all the account's documents with filters and paging, and
// the warehouse status chain with its stock check and stock effect.
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { ChevronRight, Plus, Printer, Truck } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices/ToastProvider";
import { useConfirm } from "../../shell/notices/ConfirmProvider";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { formatCurrency, formatDate } from "../../shell/format";
import { failureText as errorText } from "../../shell/components/useSavingAction";
import type { DocumentRecord } from "../documents";
import { renderWarehouseDocumentHtml } from "../documentOutput";
import { printInWindow } from "../printHtml";
import {
  advanceDocumentStatus, documentStatusChain, listDocuments, nextStatus, validateStockForDocument, warehouseKinds, warehouseRegisterTypes, zzDeliveryStatus,
  type RegisterFilter, type RegisterPage, type StockValidationResult,
} from "../warehouseRegister";
import { CorrectionDialog } from "./CorrectionDialog";
import { RegisterDraftDialog } from "./RegisterDraftDialog";
import { StockValidationDialog } from "./StockValidationDialog";
import { ZzDeliveryDialog } from "./ZzDeliveryDialog";

const PAGE_SIZE = 20;
const ALL_TYPES = "*";
/** The filter of a type choice: "" the warehouse kinds, "*" every type, else that one type. */
const typeChoice = (value: string): RegisterFilter =>
  value === "" ? { type: undefined, types: warehouseKinds } : value === ALL_TYPES ? { type: undefined, types: undefined } : { type: value, types: undefined };

export default function DocumentsWarehouseTab({ changes, onChanged }: { changes: number; onChanged(): void }) {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const { canAccess } = usePermissions();
  const toast = useToast();
  const { confirm } = useConfirm();
  const accountId = user?.id ?? "";
  const [filter, setFilter] = useState<RegisterFilter>({ types: warehouseKinds });
  const [page, setPage] = useState(1);
  const [data, setData] = useState<RegisterPage | null>(null);
  const [loading, setLoading] = useState(true);
  const [shortage, setShortage] = useState<{ doc: DocumentRecord; result: StockValidationResult } | null>(null);
  const [dialog, setDialog] = useState<"draft" | "correction" | null>(null);
  const [zz, setZz] = useState<DocumentRecord | null>(null);
  const [busy, setBusy] = useState(false);
  const canEdit = canAccess("documents", "edit");

  const load = useCallback(async () => {
    if (!accountId) return;
    setLoading(true);
    try {
      setData(await listDocuments(accountId, filter, page, PAGE_SIZE));
    } catch (error) {
      console.error("[DocumentsWarehouseTab] load error:", error);
    } finally {
      setLoading(false);
    }
  }, [accountId, filter, page]);
  useEffect(() => {
    void load();
  }, [load, changes]);

  if (!canAccess("documents", "view")) return <p>{t("common.noPermission")}</p>;
  const changeFilter = (patch: RegisterFilter) => {
    setFilter((f) => ({ ...f, ...patch }));
    setPage(1);
  };
  const done = async () => {
    await load();
    onChanged();
  };
  const step = async (doc: DocumentRecord) => {
    const result = await advanceDocumentStatus(accountId, doc.id);
    toast.success(t(result.stockApplied ? "docsExt.stockApplied" : "common.success"));
  };
  const advance = async (doc: DocumentRecord) => {
    try {
      if (doc.status === "draft" && (doc.doc_type === "WZ" || doc.doc_type === "RW")) {
        const result = await validateStockForDocument(accountId, doc.id);
        if (!result.valid) return setShortage({ doc, result });
      }
      if (!(await confirm({ message: t("docsExt.confirmAdvance"), confirmText: t("common.confirm") }))) return;
      await step(doc);
      await done();
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };
  const confirmShort = async () => {
    if (!shortage) return;
    setBusy(true);
    try {
      await step(shortage.doc);
      setShortage(null);
      await done();
    } catch (error) {
      toast.error(errorText(error, t));
    } finally {
      setBusy(false);
    }
  };
  const print = async (doc: DocumentRecord) => {
    try {
      printInWindow(`${doc.doc_type} ${doc.doc_number}`, await renderWarehouseDocumentHtml(accountId, doc.id));
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };

  const columns: Column<DocumentRecord>[] = [
    { key: "doc_number", header: t("docsExt.number"), sortable: true, render: (r) => <span translate="no">{r.doc_number}</span> },
    { key: "doc_type", header: t("docsExt.type"), sortable: true, render: (r) => (i18n.exists(`docsExt.typeNames.${r.doc_type}`) ? t(`docsExt.typeNames.${r.doc_type}`) : r.doc_type) },
    { key: "status", header: t("common.status"), sortable: true, render: (r) => <span className={`pill status-${r.status}`}>{i18n.exists(`docsExt.status_${r.status}`) ? t(`docsExt.status_${r.status}`) : r.status}</span> },
    { key: "issue_date", header: t("docsExt.issueDate"), sortable: true, render: (r) => formatDate(r.issue_date, i18n.language) },
    { key: "counterparty_name", header: t("docsExt.counterparty"), render: (r) => (r.counterparty_name ? <span translate="no">{r.counterparty_name}</span> : "—") },
    { key: "total_gross", header: t("docsExt.totalGross"), sortable: true, className: "num", render: (r) => formatCurrency(r.total_gross, r.currency, i18n.language) },
    { key: "zz", header: t("docsExt.zzStatus"), sortable: false, render: (r) => (r.doc_type === "ZZ" ? <span className="pill">{t(`docsExt.zz_${zzDeliveryStatus(r.notes)}`)}</span> : "") },
    {
      key: "actions", header: t("common.actions"), sortable: false, width: 180,
      render: (r) => (
        <div className="row-actions">
          {/* Only a document the chain can move on (an issued invoice or note is outside it). */}
          {canEdit && nextStatus(r.status) !== null && (
            <button type="button" className="icon-btn" onClick={() => void advance(r)}>
              <ChevronRight size={14} aria-hidden="true" /> {t("docsExt.advance")}
            </button>
          )}
          <button type="button" className="icon-btn" title={t("docsExt.generatePdf")} aria-label={t("docsExt.generatePdf")} onClick={() => void print(r)}><Printer size={14} aria-hidden="true" /></button>
          {canEdit && r.doc_type === "ZZ" && (
            <button type="button" className="icon-btn" title={t("docsExt.zzUpdateDelivery")} aria-label={t("docsExt.zzUpdateDelivery")} onClick={() => setZz(r)}><Truck size={14} aria-hidden="true" /></button>
          )}
        </div>
      ),
    },
  ];

  const pages = data?.totalPages ?? 0;
  return (
    <div className="doc-register">
      <div className="sales-toolbar">
        <select aria-label={t("docsExt.type")} name="registerType" value={filter.type ?? (filter.types ? "" : ALL_TYPES)} onChange={(e) => changeFilter(typeChoice(e.target.value))}>
          <option value="">{t("docsExt.warehouseTypes")}</option>
          <option value={ALL_TYPES}>{t("docsExt.allTypes")}</option>
          {warehouseRegisterTypes.map((c) => <option key={c} value={c}>{t(`docsExt.typeNames.${c}`)}</option>)}
        </select>
        <select aria-label={t("common.status")} name="registerStatus" value={filter.status ?? ""} onChange={(e) => changeFilter({ status: e.target.value || undefined })}>
          <option value="">{t("docsExt.allStatuses")}</option>
          {documentStatusChain.map((s) => <option key={s} value={s}>{t(`docsExt.status_${s}`)}</option>)}
        </select>
        <input type="date" aria-label={t("docsExt.dateFrom")} name="registerFrom" value={filter.dateFrom ?? ""} onChange={(e) => changeFilter({ dateFrom: e.target.value || undefined })} />
        <input type="date" aria-label={t("docsExt.dateTo")} name="registerTo" value={filter.dateTo ?? ""} onChange={(e) => changeFilter({ dateTo: e.target.value || undefined })} />
        <input className="search-input" type="search" name="registerCounterparty" aria-label={t("docsExt.counterparty")} placeholder={t("docsExt.counterparty")}
          value={filter.counterpartyId ?? ""} onChange={(e) => changeFilter({ counterpartyId: e.target.value || undefined })} />
        {canEdit && <button type="button" className="btn" onClick={() => setDialog("draft")}><Plus size={14} aria-hidden="true" /> {t("docsExt.create")}</button>}
        {canEdit && <button type="button" className="btn" onClick={() => setDialog("correction")}><Plus size={14} aria-hidden="true" /> {t("docsExt.createCorrection")}</button>}
      </div>
      {loading && !data ? <p>{t("common.loading")}</p> : !data || data.items.length === 0 ? <p className="muted">{t("common.empty")}</p> : (
        <DataTable columns={columns} rows={data.items} rowKey={(r) => r.id} pageSize={PAGE_SIZE} />
      )}
      {pages > 1 && (
        <div className="register-pager">
          <button type="button" className="btn" aria-label={t("docsExt.previous")} disabled={page <= 1} onClick={() => setPage((p) => p - 1)}>←</button>
          <span>{page} / {pages} ({data?.total})</span>
          <button type="button" className="btn" aria-label={t("docsExt.next")} disabled={page >= pages} onClick={() => setPage((p) => p + 1)}>→</button>
        </div>
      )}
      <StockValidationDialog result={shortage?.result ?? null} busy={busy} onCancel={() => setShortage(null)} onConfirm={() => void confirmShort()} />
      <RegisterDraftDialog open={dialog === "draft"} accountId={accountId} onClose={() => setDialog(null)} onCreated={() => { setDialog(null); void done(); }} />
      <CorrectionDialog open={dialog === "correction"} accountId={accountId} onClose={() => setDialog(null)} onCreated={() => { setDialog(null); void done(); }} />
      <ZzDeliveryDialog doc={zz} accountId={accountId} onClose={() => setZz(null)} onSaved={() => { setZz(null); void done(); }} />
    </div>
  );
}
