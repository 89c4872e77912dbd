// Batch printing: the account's batches with their actions, a dialog to create one and a detail view.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Ban, CheckCircle2, Eye, Play } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices/ToastProvider";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { formatDate } from "../../shell/format";
import {
  cancelBatch, completeBatch, createBatch, getBatch, listBatches, startBatch, type BatchDetail, type BatchSummary,
} from "../batches/batchStore";
import { loadQueuedJobBoxes, loadSchedulePrinters, type QueuedJobBox, type SchedulePrinter } from "../schedule/scheduleQueries";
import { BatchDetailDialog, CreateBatchDialog } from "./BatchDialogs";
import { nestingItemOf } from "./queueItems";
import type { TabProps } from "./SchedulePage";

export function BatchPrintingTab({ lastMutation, onMutate }: TabProps) {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const { canAccess } = usePermissions();
  const toast = useToast();
  const userId = user?.id;
  const canEdit = canAccess("schedule", "edit");
  const [batches, setBatches] = useState<BatchSummary[]>([]);
  const [printers, setPrinters] = useState<SchedulePrinter[]>([]);
  const [boxes, setBoxes] = useState<QueuedJobBox[]>([]);
  const [creating, setCreating] = useState(false);
  const [detail, setDetail] = useState<BatchDetail | null>(null);
  const [reloads, setReloads] = useState(0);

  useEffect(() => {
    if (!userId) return;
    Promise.all([listBatches(userId), loadSchedulePrinters(userId), loadQueuedJobBoxes(userId)]).then(([b, p, q]) => {
      setBatches(b);
      setPrinters(p);
      setBoxes(q);
    }, () => toast.error(t("nesting.error")));
  }, [userId, lastMutation, reloads]); // eslint-disable-line react-hooks/exhaustive-deps -- reload on the account and the counters only
  if (!userId) return null;

  const changed = () => {
    setReloads((n) => n + 1);
    onMutate();
  };
  const act = async (what: "start" | "complete" | "cancel", id: string) => {
    const run = { start: startBatch, complete: completeBatch, cancel: cancelBatch }[what];
    try {
      await run(userId, id);
      toast.success(t({ start: "nesting.batchStarted", complete: "nesting.batchCompleted", cancel: "nesting.batchCancelled" }[what]));
      changed();
    } catch (error) {
      console.error(`[BatchPrinting] ${what} failed`, error);
      toast.error(t("nesting.error"));
    }
  };
  const create = async (jobs: QueuedJobBox[], printerId: string) => {
    try {
      await createBatch(userId, jobs.map((j) => nestingItemOf(j, 50)), printerId);
      toast.success(t("nesting.batchCreated"));
      setCreating(false);
      changed();
    } catch (error) {
      console.error("[BatchPrinting] create failed", error);
      toast.error(t("nesting.error"));
    }
  };
  const open = async (row: BatchSummary) => setDetail(await getBatch(userId, row.id));
  const printerName = (id: string | null) => printers.find((p) => p.id === id)?.name ?? "—";
  const columns: Column<BatchSummary>[] = [
    { key: "id", header: t("nesting.batchId"), render: (r) => <span translate="no">{r.id.slice(0, 8)}…</span> },
    { key: "printer_id", header: t("nesting.batchPrinter"), render: (r) => <span translate="no">{printerName(r.printer_id)}</span> },
    { key: "status", header: t("nesting.batchStatus"), render: (r) => <span className={`plan-pill ${r.status}`}>{t(`nesting.status_${r.status}`, r.status)}</span> },
    { key: "job_count", header: t("nesting.batchJobCount"), className: "num" },
    { key: "created_at", header: t("nesting.batchCreatedAt"), render: (r) => formatDate(r.created_at, i18n.language) },
    {
      key: "actions", header: t("common.actions"), sortable: false, render: (r) => (
        <div className="row-actions" onClick={(e) => e.stopPropagation()}>
          <button type="button" className="icon-btn" aria-label={t("nesting.batchDetail")} title={t("nesting.batchDetail")} onClick={() => open(r)}><Eye size={14} aria-hidden="true" /></button>
          {canEdit && r.status === "pending" && <button type="button" className="icon-btn" aria-label={t("nesting.startBatch")} title={t("nesting.startBatch")} onClick={() => act("start", r.id)}><Play size={14} aria-hidden="true" /></button>}
          {canEdit && r.status === "printing" && <button type="button" className="icon-btn" aria-label={t("nesting.completeBatch")} title={t("nesting.completeBatch")} onClick={() => act("complete", r.id)}><CheckCircle2 size={14} aria-hidden="true" /></button>}
          {canEdit && (r.status === "pending" || r.status === "printing") && <button type="button" className="icon-btn danger" aria-label={t("nesting.cancelBatch")} title={t("nesting.cancelBatch")} onClick={() => act("cancel", r.id)}><Ban size={14} aria-hidden="true" /></button>}
        </div>
      ),
    },
  ];
  return (
    <div className="plan-page">
      {canEdit && <div className="plan-row"><button type="button" className="btn btn-primary" onClick={() => setCreating(true)}>{t("nesting.createBatch")}</button></div>}
      <DataTable columns={columns} rows={batches} rowKey={(r) => r.id} pageSize={20} empty={t("nesting.noBatches")} onRowClick={open} />
      {creating && <CreateBatchDialog jobs={boxes} printers={printers} onClose={() => setCreating(false)} onCreate={create} />}
      {detail && <BatchDetailDialog batch={detail} printers={printers} boxes={boxes} onClose={() => setDetail(null)} />}
    </div>
  );
}
