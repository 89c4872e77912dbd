// Work on printed parts after printing, as a checklist per batch, and the
// finished batch handed to stock.
import { useCallback, useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { Download, PackageCheck, Pencil, Plus, Trash2 } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { PageHeader } from "../../shell/components/PageHeader";
import { Skeleton } from "../../shell/components/Skeleton";
import { EmptyState } from "../../shell/components/EmptyState";
import type { Choice } from "../../shell/components/SearchableSelect";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { formatCount } from "../../shell/format";
import { useToast } from "../../shell/notices/ToastProvider";
import { useConfirm } from "../../shell/notices/ConfirmProvider";
import { errorText } from "../../shell/notices/errorText";
import { exportToExcel } from "../../shell/spreadsheet/exportWorkbook";
import { batchToWarehouse, deleteBatch, emptyPostprodForm, loadBatches, parseSteps, POSTPROD_STATUSES, type PostprodForm, type PostprodRow } from "../postproduction";
import { PostprodDialog } from "./PostprodDialog";
import "../productionPages.css";

const PILL: Record<string, string> = { completed: "prod-pill-finished", in_progress: "prod-pill-inprogress" };

const formOf = (r: PostprodRow): PostprodForm => ({
  model_id: r.model_id ?? "", print_job_id: r.print_job_id ?? "", quantity: r.quantity, status: r.status, steps: parseSteps(r.steps_json),
  assigned_to: r.assigned_to ?? "", extra_cost: r.extra_cost, quality_rating: r.quality_rating ?? 0, defects_count: r.defects_count, notes: r.notes ?? "",
});

export default function PostproductionPage() {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const { canAccess } = usePermissions();
  const toast = useToast();
  const { confirm } = useConfirm();
  const accountId = user?.id ?? null;
  const canEdit = canAccess("postproduction", "edit");
  const canDelete = canAccess("postproduction", "delete");
  const [rows, setRows] = useState<PostprodRow[]>([]);
  const [loading, setLoading] = useState(true);
  const [status, setStatus] = useState("all");
  const [search, setSearch] = useState("");
  const [busy, setBusy] = useState<string | null>(null);
  const [dialog, setDialog] = useState<{ id: string | null; form: PostprodForm; model: Choice | null } | null>(null);

  const load = useCallback(async () => {
    if (!accountId) return;
    setLoading(true);
    try {
      setRows(await loadBatches(accountId));
    } catch (error) {
      toast.error(errorText(error, t));
    } finally {
      setLoading(false);
    }
  }, [accountId]); // eslint-disable-line react-hooks/exhaustive-deps -- the notice texts do not reload the list
  useEffect(() => {
    void load();
  }, [load]);

  const shown = useMemo(() => {
    const q = search.trim().toLowerCase();
    return rows.filter((r) => (status === "all" || r.status === status) && (!q || [r.model_name, r.assigned_to].some((v) => v?.toLowerCase().includes(q))));
  }, [rows, status, search]);
  if (!accountId) return null;

  const toWarehouse = async (r: PostprodRow) => {
    setBusy(r.id);
    try {
      await batchToWarehouse(accountId, r.id);
      toast.success(t("postproduction.sentToStock"));
      await load();
    } catch (error) {
      toast.error(errorText(error, t));
    } finally {
      setBusy(null);
    }
  };
  const remove = async (r: PostprodRow) => {
    if (!(await confirm({ message: t("common.confirmDelete"), danger: true, confirmText: t("common.delete") }))) return;
    try {
      await deleteBatch(accountId, r.id);
      await load();
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };
  const statusWord = (s: string) => t(`postproduction.status_${s}`, { defaultValue: s });
  const exportAll = () => exportToExcel("postproduction", t("postproduction.title"), rows.map((r) => ({
    [t("jobsPage.model")]: r.model_name ?? "", [t("jobsPage.quantity")]: r.quantity, [t("common.status")]: statusWord(r.status),
    [t("postproduction.assignee")]: r.assigned_to ?? "", [t("postproduction.totalTime")]: r.total_time_minutes,
    [t("postproduction.rating")]: r.quality_rating ?? "", [t("postproduction.defects")]: r.defects_count,
  }))).catch((error) => toast.error(errorText(error, t)));

  const columns: Column<PostprodRow>[] = [
    { key: "model_name", header: t("jobsPage.model"), render: (r) => (r.model_name ? <span translate="no">{r.model_name}</span> : "—") },
    { key: "quantity", header: t("jobsPage.quantity"), className: "prod-num", render: (r) => formatCount(r.quantity, i18n.language) },
    { key: "status", header: t("common.status"), render: (r) => <span className={`prod-pill ${PILL[r.status] ?? "prod-pill-planned"}`}>{statusWord(r.status)}</span> },
    { key: "progress", header: t("postproduction.progress"), sortable: false, render: (r) => { const steps = parseSteps(r.steps_json); return `${steps.filter((s) => s.done).length}/${steps.length}`; } },
    { key: "assigned_to", header: t("postproduction.assignee"), render: (r) => (r.assigned_to ? <span translate="no">{r.assigned_to}</span> : "—") },
    { key: "total_time_minutes", header: t("postproduction.totalTime"), render: (r) => `${r.total_time_minutes} min` },
    { key: "quality_rating", header: t("postproduction.rating"), render: (r) => (r.quality_rating ? <span aria-label={`${r.quality_rating}/5`}>{"★".repeat(Math.min(5, r.quality_rating))}</span> : "—") },
    {
      key: "actions", header: t("common.actions"), width: 150, sortable: false,
      render: (r) => (
        <div className="prod-actions">
          {canEdit && r.status === "completed" && r.model_id && (
            <button type="button" className="prod-icon-btn" disabled={busy === r.id} title={t("postproduction.toStock")} aria-label={t("postproduction.toStock")} onClick={() => toWarehouse(r)}><PackageCheck size={14} aria-hidden="true" /></button>
          )}
          {canEdit && <button type="button" className="prod-icon-btn" title={t("postproduction.edit")} aria-label={t("postproduction.edit")} onClick={() => setDialog({ id: r.id, form: formOf(r), model: r.model_id ? { id: r.model_id, name: r.model_name ?? r.model_id } : null })}><Pencil size={14} aria-hidden="true" /></button>}
          {canDelete && <button type="button" className="prod-icon-btn danger" title={t("common.delete")} aria-label={t("common.delete")} onClick={() => remove(r)}><Trash2 size={14} aria-hidden="true" /></button>}
        </div>
      ),
    },
  ];
  const actions = (
    <div className="prod-row">
      <select aria-label={t("common.status")} value={status} onChange={(e) => setStatus(e.target.value)}>
        <option value="all">{t("common.all")}</option>
        {POSTPROD_STATUSES.map((s) => <option key={s} value={s}>{statusWord(s)}</option>)}
      </select>
      <input className="search-input" type="search" aria-label={t("common.search")} placeholder={t("common.search")} value={search} onChange={(e) => setSearch(e.target.value)} />
      <button type="button" className="btn" disabled={rows.length === 0} onClick={exportAll}><Download size={14} aria-hidden="true" /> {t("common.exportXlsx")}</button>
      {canEdit && <button type="button" className="btn btn-primary" onClick={() => setDialog({ id: null, form: emptyPostprodForm(), model: null })}><Plus size={14} aria-hidden="true" /> {t("postproduction.add")}</button>}
    </div>
  );
  let body;
  if (loading && rows.length === 0) body = <Skeleton variant="line" count={8} />;
  else if (shown.length === 0) body = <EmptyState title={t("postproduction.empty")} hint={t("postproduction.emptyHint")} />;
  else body = <DataTable columns={columns} rows={shown} rowKey={(r) => r.id} pageSize={50} />;
  return (
    <div className="prod-page">
      <PageHeader title={t("postproduction.title")} subtitle={t("postproduction.subtitle")} actions={actions} />
      {body}
      {dialog && <PostprodDialog accountId={accountId} id={dialog.id} initial={dialog.form} model={dialog.model} onClose={() => setDialog(null)} onSaved={() => { setDialog(null); void load(); }} />}
    </div>
  );
}
