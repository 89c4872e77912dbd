// The print queue tab: rows by adjusted priority, drag to reorder, reset the
// order, plate suggestions, and the nesting of a selection into a batch.
import { useEffect, useRef, useState, type DragEvent } from "react";
import { useTranslation } from "react-i18next";
import { AlertTriangle, GripVertical } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { logAudit } from "../../shell/audit";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices/ToastProvider";
import { Skeleton } from "../../shell/components/Skeleton";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { formatDateTime, formatNumber } from "../../shell/format";
import { errorText, failureNotice } from "../../shell/notices/errorText";
import { createBatch } from "../batches/batchStore";
import { suggestPlateBatches, type PlateSuggestion } from "../queue/plateSuggestions";
import { loadQueue, moveQueueItem, resetQueueOrder, type QueueRow } from "../queue/queueStore";
import { bedOf, loadQueuedJobBoxes, loadSchedulePrinters, type QueuedJobBox, type SchedulePrinter } from "../schedule/scheduleQueries";
import { NestDialog } from "./NestDialog";
import { layoutItemOf, nestingItemOf } from "./queueItems";
import type { TabProps } from "./SchedulePage";

const TIER_RANK = { vip: 3, standard: 2, low: 1 };

export function PrintQueueTab({ lastMutation, onMutate }: TabProps) {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const { canAccess } = usePermissions();
  const toast = useToast();
  const userId = user?.id;
  const canEdit = canAccess("schedule", "edit");
  const [rows, setRows] = useState<QueueRow[] | null>(null);
  const [printers, setPrinters] = useState<SchedulePrinter[]>([]);
  const [selected, setSelected] = useState<string[]>([]);
  const [suggestions, setSuggestions] = useState<PlateSuggestion[] | null>(null);
  const [nesting, setNesting] = useState<QueuedJobBox[] | null>(null);
  const [flash, setFlash] = useState<string | null>(null);
  const [reloads, setReloads] = useState(0);
  const [epoch, setEpoch] = useState(0);
  const dragged = useRef<string | null>(null);

  useEffect(() => {
    if (!userId) return;
    Promise.all([loadQueue(userId), loadSchedulePrinters(userId)]).then(([q, p]) => {
      setRows(q);
      setPrinters(p);
    }, (e) => {
      setRows((r) => r ?? []);
      toast.error(errorText(e, t));
    });
  }, [userId, lastMutation, reloads]); // eslint-disable-line react-hooks/exhaustive-deps -- reload on the account and the counters only

  if (!userId) return null;
  if (rows === null) return <Skeleton variant="line" count={8} />;
  const changed = () => {
    setReloads((n) => n + 1);
    onMutate();
  };

  const dropOn = (target: QueueRow) => async (e: DragEvent<HTMLTableRowElement>) => {
    e.preventDefault();
    const id = dragged.current;
    dragged.current = null;
    if (!id || id === target.id || !canEdit) return;
    const from = rows.findIndex((r) => r.id === id);
    const box = e.currentTarget.getBoundingClientRect();
    let to = rows.findIndex((r) => r.id === target.id) + (e.clientY > box.top + box.height / 2 ? 1 : 0);
    if (from < to) to -= 1;
    try {
      await moveQueueItem(userId, id, to);
      void logAudit({ userId, module: "print_queue", recordId: id, operation: "update", changedFields: [{ field: "position", oldValue: String(from), newValue: String(to) }] }).catch(() => {});
      setFlash(id);
      setTimeout(() => setFlash(null), 600);
      toast.success(t("printQueue.reordered"));
      changed();
    } catch (error) {
      console.error("[PrintQueue] reorder failed", error);
      toast.error(failureNotice(error, t));
    }
  };
  const reset = async () => {
    try {
      await resetQueueOrder(userId);
      toast.success(t("printQueue.orderReset"));
      changed();
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };
  const suggest = async () => {
    const jobs = await loadQueuedJobBoxes(userId);
    const bed = bedOf(printers[0]);
    setSuggestions(suggestPlateBatches(jobs.map((j) => { const i = layoutItemOf(j, 50); return { model: j.model_name, x: i.width_mm, y: i.depth_mm, z: i.height_mm, quantity: 1 }; }), bed));
  };
  const nestSelected = async () => {
    if (selected.length < 2) return toast.error(t("printQueue.nestMinTwo"));
    const jobs = (await loadQueuedJobBoxes(userId, selected)).filter((j) => Number(j.bounding_x) > 0 && Number(j.bounding_y) > 0);
    if (jobs.length === 0) return toast.error(t("printQueue.nestNoModels"));
    setNesting(jobs);
  };
  const createFromNest = async (printerId: string) => {
    if (!nesting) return;
    try {
      const batchId = await createBatch(userId, nesting.map((j) => nestingItemOf(j, 0)), printerId);
      void logAudit({ userId, module: "print_queue", recordId: batchId, operation: "create", changedFields: [{ field: "batch_nesting", oldValue: "", newValue: nesting.map((j) => j.print_job_id).join(",") }] }).catch(() => {});
      setNesting(null);
      setSelected([]);
      setEpoch((n) => n + 1);
      toast.success(t("printQueue.nestApplied"));
      changed();
    } catch (error) {
      console.error("[PrintQueue] createBatch failed", error);
      toast.error(failureNotice(error, t));
    }
  };

  const lang = i18n.language;
  const free = printers.find((p) => p.status === "idle" || p.status === "free");
  const atRisk = rows.filter((r) => r.is_at_risk === 1).length;
  const tierTip = { vip: t("printQueue.vipPriorityTooltip", { points: 15 }), standard: t("printQueue.tierTooltipStandard"), low: t("printQueue.tierTooltipLow", { points: 5 }) };
  const columns: Column<QueueRow>[] = [
    ...(canEdit ? [{ key: "handle", header: "", width: 28, sortable: false, render: () => <GripVertical size={14} className="drag-handle" aria-hidden="true" /> }] : []),
    { key: "displayPosition", header: "#", width: 48, className: "num" },
    {
      key: "jobName", header: t("printQueue.jobName"), render: (r) => (
        <span>
          <span translate="no">{r.jobName}</span>
          {r.is_unassignable === 1 && <div className="plan-error">⛔ {r.unassignable_reason || t("printQueue.unassignable")}</div>}
        </span>
      ),
    },
    { key: "customerTier", header: t("printQueue.customerTier"), sortValue: (r) => TIER_RANK[r.customerTier], render: (r) => <span className={`plan-pill ${r.customerTier}`} title={tierTip[r.customerTier]}>{t(`printQueue.tier_${r.customerTier}`)}</span> },
    { key: "adjustedPriority", header: t("printQueue.priorityScore"), className: "num", render: (r) => formatNumber(r.adjustedPriority, 1, lang) },
    { key: "estimated_start", header: t("printQueue.estimatedStart"), sortable: false, render: (r) => (r.estimated_start ? formatDateTime(r.estimated_start, lang) : "—") },
    {
      key: "status", header: t("common.status"), sortable: false, render: (r) => r.is_unassignable === 1 ? <span className="plan-pill failed">{t("printQueue.unassignable")}</span>
        : r.is_at_risk === 1 ? <span className="plan-pill warning"><AlertTriangle size={12} aria-hidden="true" /> {t("printQueue.atRisk")}</span>
          : <span className="plan-pill">{t("printQueue.queued")}</span>,
    },
  ];
  return (
    <div className="plan-page">
      {free && rows.length > 0 && (
        <div className="queue-banner" role="status">
          <span translate="no">{free.name}</span> {t("printQueue.printerFree")} — {t("printQueue.suggestedNext")}: <span translate="no">{rows[0].jobName}</span>
        </div>
      )}
      <div className="plan-row">
        <span className="plan-pill warning">{t("printQueue.atRisk")}: {atRisk}</span>
        {canEdit && rows.length > 1 && <button type="button" className="btn" onClick={reset}>{t("printQueue.resetOrder")}</button>}
        <button type="button" className="btn" onClick={suggest}>{t("printQueue.batchOptimize")}</button>
        {canEdit && <button type="button" className="btn" onClick={nestSelected}>{t("printQueue.nestSelected")}</button>}
      </div>
      <DataTable
        key={epoch} columns={columns} rows={rows} rowKey={(r) => r.id} pageSize={Math.max(rows.length, 1)} empty={t("printQueue.empty")}
        selectable onSelectionChange={setSelected}
        rowClassName={(r) => (r.id === flash ? "queue-row-flash" : undefined)}
        rowProps={(r) => canEdit ? {
          draggable: true, "data-queue-id": r.id,
          onDragStart: () => { dragged.current = r.id; },
          onDragOver: (e: DragEvent<HTMLTableRowElement>) => e.preventDefault(),
          onDrop: dropOn(r),
        } : { "data-queue-id": r.id }}
      />
      {suggestions && (
        <aside className="plan-card" aria-label={t("printQueue.batchSuggestions")}>
          <h3>{t("printQueue.batchSuggestions")}</h3>
          <ul className="plan-list">
            {suggestions.map((s, i) => (
              <li key={i}>{t("printQueue.batch")} #{i + 1}: {s.models.length} {t("printQueue.models")} · {Math.round(s.plateUse * 100)}% {t("printQueue.plateUtil")}</li>
            ))}
          </ul>
        </aside>
      )}
      {nesting && <NestDialog jobs={nesting} printers={printers} onClose={() => setNesting(null)} onCreate={createFromNest} />}
    </div>
  );
}
