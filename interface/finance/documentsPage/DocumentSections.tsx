// The cards of the documents page: a table of one kind of document, and the
// invoices with their KSeF states, status filter and bulk actions.
import { useMemo, useState, type ComponentType, type ReactNode } from "react";
import { FileText } from "lucide-react";
import { useTranslation } from "react-i18next";
import { BulkActionBar, type BulkAction } from "../../shell/components/BulkActionBar";
import { DataTable } from "../../shell/table/DataTable";
import type { Column, ServerPagination } from "../../shell/table/types";
import { bulkStatuses } from "../documentActions";
import type { DocumentRecord } from "../documents";
import type { ColumnContext } from "./documentColumns";
import { KsefStatusBar, ksefStatusOf } from "./KsefParts";
import type { useDocumentActions } from "./useDocumentActions";

export interface DocumentSectionProps {
  title: string;
  icon: ComponentType<{ size?: number; "aria-hidden"?: "true" }>;
  rows: DocumentRecord[];
  columns: Column<DocumentRecord>[];
  pager: ServerPagination;
  action?: ReactNode;
}

export function DocumentSection({ title, icon: Icon, rows, columns, pager, action }: DocumentSectionProps) {
  return (
    <section className="doc-section card">
      <div className="doc-section-head">
        <h2 className="sales-section-title"><Icon size={16} aria-hidden="true" /> {title}</h2>
        {action}
      </div>
      {pager.total === 0 ? <p className="muted">—</p> : <DataTable columns={columns} rows={rows} rowKey={(r) => r.id} serverPagination={pager} />}
    </section>
  );
}

const STATUS_LABELS: Record<string, string> = { issued: "documents.proforma.statusIssued", paid: "documents.statusPaid", cancelled: "documents.proforma.statusCancelled" };

export interface InvoiceSectionProps {
  context: ColumnContext;
  rows: DocumentRecord[];
  columns: Column<DocumentRecord>[];
  pager: ServerPagination;
  actions: ReturnType<typeof useDocumentActions>;
  onChanged(): void;
}

export function InvoiceSection({ context, rows, columns, pager, actions, onChanged }: InvoiceSectionProps) {
  const { t } = useTranslation();
  const [filter, setFilter] = useState("all");
  const [selected, setSelected] = useState<string[]>([]);
  const [target, setTarget] = useState("issued");
  const [epoch, setEpoch] = useState(0);
  const counts = useMemo(() => {
    const c: Record<string, number> = {};
    for (const r of rows) c[ksefStatusOf(r.ksef_status)] = (c[ksefStatusOf(r.ksef_status)] ?? 0) + 1;
    return c;
  }, [rows]);
  const shown = context.ksef && filter !== "all" ? rows.filter((r) => ksefStatusOf(r.ksef_status) === filter) : rows;
  const clear = () => {
    setSelected([]);
    setEpoch((e) => e + 1);
  };
  const bulk: BulkAction[] = [
    ...(context.canEdit ? [{ id: "status_change", label: t("bulk.statusChange"), requiresConfirm: true }] : []),
    { id: "export", label: t("bulk.export") },
    ...(context.ksef && context.canEdit ? [{ id: "ksef_batch_send", label: t("ksef.actions.batchSend"), requiresConfirm: true }] : []),
  ];
  const run = async (action: string, ids: string[]) => {
    const docs = rows.filter((r) => ids.includes(r.id));
    return action === "status_change" ? actions.bulkStatus(ids, target)
      : action === "export" ? actions.bulkExport(docs) : actions.sendBatch(docs);
  };
  return (
    <section className="doc-section card">
      <h2 className="sales-section-title"><FileText size={16} aria-hidden="true" /> {t("documents.invoice")}</h2>
      {context.ksef && <KsefStatusBar counts={counts} filter={filter} onFilter={setFilter} />}
      {selected.length > 0 && context.canEdit && (
        <label className="sales-field inline">{t("bulk.selectStatus")}
          <select name="bulkStatus" value={target} onChange={(e) => setTarget(e.target.value)}>
            {bulkStatuses.map((s) => <option key={s} value={s}>{t(STATUS_LABELS[s])}</option>)}
          </select>
        </label>
      )}
      {pager.total === 0 ? <p className="muted">—</p> : (
        <DataTable
          key={epoch} columns={columns} rows={shown} rowKey={(r) => r.id} serverPagination={pager} selectable onSelectionChange={setSelected}
          bulkActions={selected.length > 0 ? <BulkActionBar selectedCount={selected.length} selectedIds={selected} actions={bulk} onAction={run} onClear={clear}
            onSettled={() => {
              clear();
              onChanged();
            }} /> : undefined}
        />
      )}
    </section>
  );
}
