// Where the farm's print jobs are created, costed and carried through quality
// control, stock and post-production; one page of jobs at a time.
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { CheckCircle2, Download, FileUp, Plus, Wand2 } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { PageHeader } from "../../shell/components/PageHeader";
import { ListStatus } from "../../shell/components/ListStatus";
import { Skeleton } from "../../shell/components/Skeleton";
import { EmptyState } from "../../shell/components/EmptyState";
import { BulkActionBar } from "../../shell/components/BulkActionBar";
import { DataTable } from "../../shell/table/DataTable";
import type { Choice } from "../../shell/components/SearchableSelect";
import { useToast } from "../../shell/notices/ToastProvider";
import { useConfirm } from "../../shell/notices/ConfirmProvider";
import { errorText } from "../../shell/notices/errorText";
import { useReadFailureNotice } from "../../shell/notices/useReadFailureNotice";
import { usePagedList } from "../../shell/data/usePagedList";
import { lazyComponent } from "../../shell/components/lazyComponent";
import { revealItemInDir } from "../../shell/host/opener";
import {
  emptyPrintJobForm, matchFilament, matchPrinter, quorAssignProposals, slicerImportNotes,
  type PrintJobForm, type Proposal, type RowAction,
} from "../printJobRules";
import { JOB_ORDER, loadJobReferences, loadPageReferences, loadPrintJobs, type JobReferences, type PrintJobRow } from "../printJobs";
import { sortableKeys, type ListSort } from "../../shell/data/listOrder";
import { usePrintJobColumns } from "./usePrintJobColumns";
import "../productionPages.css";

// What serves only an action is fetched when it is first used, not with the page: the dialogs, the
// job actions, the slicer-file import and the workbook export.
const PrintJobDialog = lazyComponent(() => import("./PrintJobDialog").then((m) => ({ default: m.PrintJobDialog })));
const QualityCheckDialog = lazyComponent(() => import("./QualityCheckDialog").then((m) => ({ default: m.QualityCheckDialog })));
const MoveToStockDialog = lazyComponent(() => import("./QualityCheckDialog").then((m) => ({ default: m.MoveToStockDialog })));
const QuorAssignDialog = lazyComponent(() => import("./QuorAssignDialog").then((m) => ({ default: m.QuorAssignDialog })));
const jobActions = () => import("../printJobActions");
const slicerOutput = () => import("../slicerOutput");
async function exportJobs(rows: PrintJobRow[], title: string, t: (key: string) => string): Promise<void> {
  const [{ exportToExcel }, { printJobSheetRows }] = await Promise.all([import("../../shell/spreadsheet/exportWorkbook"), import("./printJobsExport")]);
  await exportToExcel("print_jobs", title, printJobSheetRows(rows, t));
}

const FULL_AUTOMATION_KEY = "quorvane_full_automation";

const formOfJob = (j: PrintJobRow): PrintJobForm => ({
  model_id: j.model_id ?? "", printer_id: j.printer_id ?? "", filament_id: j.filament_id ?? "", quantity: j.quantity,
  filament_used_g: j.filament_used_g, duration_minutes: j.duration_minutes, extra_cost: j.extra_cost, setup_cost: j.setup_cost,
  postprocessing_cost: j.postprocessing_cost, qc_cost: j.qc_cost, packaging_cost: j.packaging_cost, status: j.status,
  failed: j.failed === 1, failure_reason: j.failure_reason ?? "", notes: j.notes ?? "",
});

const namesOfJob = (j: PrintJobRow) => ({
  model: j.model_id ? { id: j.model_id, name: j.model_name ?? j.model_id } : null,
  filament: j.filament_id ? { id: j.filament_id, name: j.filament_name ?? j.filament_id } : null,
});

type Dialog =
  | { kind: "job"; jobId: string | null; form: PrintJobForm; named?: { model: Choice | null; filament: Choice | null } }
  | { kind: "qc"; job: PrintJobRow }
  | { kind: "stock"; job: PrintJobRow }
  | { kind: "assign"; proposals: Proposal[] };

export default function PrintJobsPage() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const { canAccess } = usePermissions();
  const toast = useToast();
  const { confirm } = useConfirm();
  const accountId = user?.id ?? null;
  const canEdit = canAccess("print_jobs", "edit");
  const canDelete = canAccess("print_jobs", "delete");
  const readFailed = useReadFailureNotice();
  const readJobs = useCallback(
    (page: number, pageSize: number, filter: { search: string }, sort: ListSort | null, superseded: AbortSignal) =>
      loadPrintJobs(accountId ?? "", page, pageSize, filter.search, sort, superseded),
    [accountId],
  );
  // Keystrokes may overtake each other: only the newest read is shown; a failed one clears the rows.
  const list = usePagedList(accountId ? readJobs : null, { search: "" }, readFailed);
  const { rows } = list;
  const search = list.filter.search;
  const [refs, setRefs] = useState<JobReferences>({ models: [], printers: [], filaments: [], settings: null });
  const [selected, setSelected] = useState<string[]>([]);
  const [bulkPrinter, setBulkPrinter] = useState("");
  const [epoch, setEpoch] = useState(0);
  const clearSelection = () => {
    setSelected([]);
    setEpoch((e) => e + 1);
  };
  const [dialog, setDialog] = useState<Dialog | null>(null);

  // The printers and settings are read with the page and after each change made here, not per keystroke.
  const [refsEpoch, setRefsEpoch] = useState(0);
  useEffect(() => {
    if (!accountId) return;
    let live = true;
    loadPageReferences(accountId).then((r) => live && setRefs(r), (error) => live && toast.error(errorText(error, t)));
    return () => {
      live = false;
    };
  }, [accountId, refsEpoch]); // eslint-disable-line react-hooks/exhaustive-deps -- the notice texts do not reload the lists
  const { reload } = list;
  const refresh = useCallback(() => {
    setRefsEpoch((n) => n + 1);
    return reload();
  }, [reload]);
  useEffect(() => {
    const reload = () => void refresh();
    window.addEventListener("print-jobs-updated", reload);
    return () => window.removeEventListener("print-jobs-updated", reload);
  }, [refresh]);

  const run = async (work: () => Promise<unknown>, done = "common.success") => {
    try {
      await work();
      toast.success(t(done));
      setDialog(null);
      await refresh();
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };
  const act = async (action: RowAction, job: PrintJobRow) => {
    if (!accountId) return;
    switch (action) {
      case "edit": return setDialog({ kind: "job", jobId: job.id, form: formOfJob(job), named: namesOfJob(job) });
      case "qualityCheck": return setDialog({ kind: "qc", job });
      case "moveToStock": return setDialog({ kind: "stock", job });
      case "toPostproduction": return run(async () => (await jobActions()).sendJobToPostproduction(accountId, job.id), "printJobs.sentToPostproduction");
      case "reprint": return run(async () => (await jobActions()).reprintJob(accountId, job.id), "printJobs.reprint");
      case "reject":
        if (await confirm({ message: `${t("printJobs.reject")}?`, danger: true, confirmText: t("common.confirm") })) await run(async () => (await jobActions()).rejectJob(accountId, job.id));
        return;
      case "delete":
        if (await confirm({ message: t("common.confirmDelete"), danger: true, confirmText: t("common.delete") })) await run(async () => (await jobActions()).deleteJob(accountId, job.id));
    }
  };
  const revealGcode = (path: string) => revealItemInDir(path).catch((error) => toast.error(errorText(error, t)));
  const columns = usePrintJobColumns({ canEdit, canDelete, onAction: act, onRevealGcode: revealGcode });

  if (!accountId) return null;
  const inspector = user?.display_name || user?.username || "";

  const importFromSlicer = async () => {
    try {
      const { hasSlicerValues, pickSlicerFile } = await slicerOutput();
      const meta = await pickSlicerFile();
      if (!meta) return;
      // The file's filament is scored against every filament of the account.
      const all = await loadJobReferences(accountId);
      const filament = matchFilament(all.filaments, meta);
      const printer = matchPrinter(refs.printers, meta.printerModel);
      setDialog({
        kind: "job", jobId: null,
        form: {
          ...emptyPrintJobForm(refs.settings), filament_id: filament?.id ?? "", printer_id: printer?.id ?? "",
          filament_used_g: meta.filamentUsedG ?? 0, duration_minutes: meta.printTimeMinutes ?? 0, notes: slicerImportNotes(meta),
          file_name: meta.fileName, gcode_path: meta.source === "gcode" ? meta.path : undefined,
        },
      });
      // The dialog opens either way, but a file without a single value is not an import.
      if (hasSlicerValues(meta)) toast.success(`${t("printJobs.importedFromSlicer")}: ${meta.slicer ?? meta.fileName}`);
      else toast.notify(t("printJobs.noSlicerData", { name: meta.fileName }), "warning");
    } catch (error) {
      toast.error(t("printJobs.slicerImportFailed", { reason: errorText(error, t) }));
    }
  };
  const quorAssign = async () => {
    const candidates = rows.filter((r) => r.status === "queued" && !r.printer_id);
    if (candidates.length === 0) return toast.notify(t("jobsPage.assign.noJobs"), "info");
    const free = refs.printers.filter((p) => !p.status || p.status === "free");
    if (free.length === 0) return toast.notify(t("jobsPage.assign.noPrinters"), "info");
    const proposals = quorAssignProposals(rows, refs.printers);
    if (localStorage.getItem(FULL_AUTOMATION_KEY) === "true") await applyProposals(proposals, false);
    else setDialog({ kind: "assign", proposals });
  };
  const applyProposals = async (proposals: Proposal[], full: boolean) => {
    try {
      const count = await (await jobActions()).applyAssignments(accountId, proposals);
      if (full) localStorage.setItem(FULL_AUTOMATION_KEY, "true");
      if (count > 0) toast.success(t("jobsPage.assign.done", { count }));
      setDialog(null);
      await refresh();
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };

  const actions = (
    <div className="prod-row">
      <input className="search-input" type="search" aria-label={t("common.search")} placeholder={t("common.search")} value={search} onChange={(e) => list.setFilter({ search: e.target.value })} />
      <button type="button" className="btn" disabled={rows.length === 0} onClick={() => run(() => exportJobs(rows, t("printJobs.title"), t), "common.success")}>
        <Download size={14} aria-hidden="true" /> {t("common.exportXlsx")}
      </button>
      {canEdit && <button type="button" className="btn" title={t("jobsPage.assign.buttonTitle")} onClick={quorAssign}><Wand2 size={14} aria-hidden="true" /> QuorAssign</button>}
      {canEdit && <button type="button" className="btn" onClick={importFromSlicer}><FileUp size={14} aria-hidden="true" /> {t("jobsPage.importFromSlicer")}</button>}
      {canEdit && (
        <button type="button" className="btn btn-primary" onClick={() => setDialog({ kind: "job", jobId: null, form: emptyPrintJobForm(refs.settings) })}>
          <Plus size={14} aria-hidden="true" /> {t("jobsPage.addJob")}
        </button>
      )}
    </div>
  );

  const bulk = canEdit && selected.length > 0 ? (
    <div className="prod-row">
      <select aria-label={t("jobsPage.bulkPrinter")} value={bulkPrinter} onChange={(e) => setBulkPrinter(e.target.value)}>
        <option value="">{t("jobsPage.bulkPrinter")}</option>
        {refs.printers.map((p) => <option key={p.id} value={p.id} translate="no">{p.name}</option>)}
      </select>
      <BulkActionBar
        selectedCount={selected.length} selectedIds={selected}
        actions={[{ id: "assign_printer", label: t("jobsPage.bulkAssign"), icon: CheckCircle2 }, ...(canDelete ? [{ id: "delete", label: t("bulk.delete"), variant: "danger" as const, requiresConfirm: true }] : [])]}
        onAction={async (action, ids) => {
          const actions = await jobActions();
          return action === "delete" ? actions.bulkDeleteJobs(accountId, ids) : actions.bulkAssignPrinter(accountId, ids, bulkPrinter || null);
        }}
        onClear={clearSelection}
        onSettled={() => {
          clearSelection();
          void refresh();
        }}
      />
    </div>
  ) : undefined;

  let body;
  // A read that failed leaves no rows of an earlier search standing under the new text.
  if (list.failed) body = <EmptyState title={t("common.listReadFailed")} />;
  else if (list.loading && rows.length === 0) body = <Skeleton variant="line" count={8} />;
  else if (list.total === 0 && !search.trim()) {
    const first = canEdit && (
      <button type="button" className="btn btn-primary" onClick={() => setDialog({ kind: "job", jobId: null, form: emptyPrintJobForm(refs.settings) })}>
        <Plus size={14} aria-hidden="true" /> {t("printJobs.empty.action")}
      </button>
    );
    body = <EmptyState title={t("printJobs.empty.title")} hint={t("printJobs.empty.hint")} action={first || undefined} />;
  }
  else {
    body = (
      <DataTable
        key={epoch} columns={columns} rows={rows} rowKey={(r) => r.id} selectable={canEdit} onSelectionChange={setSelected} bulkActions={bulk}
        pageSize={list.pageSize}
        serverPagination={{
          page: list.page, pageSize: list.pageSize, total: list.total, more: list.more, onPageChange: list.setPage, onPageSizeChange: list.setPageSize,
          sort: { by: list.sort, keys: sortableKeys(JOB_ORDER), onChange: list.setSort },
        }}
      />
    );
  }
  return (
    <div className="prod-page">
      <PageHeader title={t("printJobs.title")} subtitle={t("jobsPage.subtitle")} actions={actions} />
      <ListStatus reading={list.loading} newestOnly={list.result?.newestOnly} />
      {body}
      {dialog?.kind === "job" && (
        <PrintJobDialog accountId={accountId} jobId={dialog.jobId} initial={dialog.form} refs={refs} named={dialog.named} onClose={() => setDialog(null)} onSaved={() => { setDialog(null); void refresh(); }} />
      )}
      {dialog?.kind === "qc" && <QualityCheckDialog accountId={accountId} job={dialog.job} inspector={inspector} onClose={() => setDialog(null)} onDone={() => { setDialog(null); void refresh(); }} />}
      {dialog?.kind === "stock" && <MoveToStockDialog job={dialog.job} onClose={() => setDialog(null)} onConfirm={(location) => run(async () => (await jobActions()).moveJobToStock(accountId, dialog.job.id, location))} />}
      {dialog?.kind === "assign" && <QuorAssignDialog proposals={dialog.proposals} jobs={rows} printers={refs.printers} onClose={() => setDialog(null)} onApply={applyProposals} />}
    </div>
  );
}
