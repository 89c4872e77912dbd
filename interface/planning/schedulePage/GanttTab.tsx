// The Gantt scheduler tab: navigation and zoom, the chart, the unassigned
// jobs to drag onto it, and maintenance blocks.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { ZoomIn, ZoomOut } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices/ToastProvider";
import { Skeleton } from "../../shell/components/Skeleton";
import { formatDate } from "../../shell/format";
import { errorText } from "../../shell/notices/errorText";
import { localDateText, localDayStart } from "../localTime";
import { GANTT_ZOOMS, visibleRange, type GanttZoom } from "../schedule/ganttGeometry";
import { loadSchedulePrinters, type SchedulePrinter } from "../schedule/scheduleQueries";
import {
  assignJobToSlot, createMaintenanceBlock, loadMaintenanceBlocks, loadScheduledJobs, loadUnassignedJobs,
  type MaintenanceBlock, type ScheduledJob, type UnassignedJob,
} from "../schedule/schedulerStore";
import { BlockDialog } from "./BlockDialog";
import { DRAG_TYPE, GanttChart } from "./GanttChart";
import type { TabProps } from "./SchedulePage";

interface Loaded {
  printers: SchedulePrinter[];
  jobs: ScheduledJob[];
  blocks: MaintenanceBlock[];
  unassigned: UnassignedJob[];
}

export function GanttTab({ lastMutation, onMutate }: TabProps) {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const { canAccess } = usePermissions();
  const toast = useToast();
  const userId = user?.id;
  const canEdit = canAccess("schedule", "edit");
  const [day, setDay] = useState(() => localDateText(new Date()));
  const [zoom, setZoom] = useState<GanttZoom>("day");
  const [data, setData] = useState<Loaded | null>(null);
  const [reloads, setReloads] = useState(0);
  const [blockOpen, setBlockOpen] = useState(false);
  const range = visibleRange(localDayStart(day), zoom);

  useEffect(() => {
    if (!userId) return;
    const r = visibleRange(localDayStart(day), zoom);
    Promise.all([loadSchedulePrinters(userId), loadScheduledJobs(userId, r.start, r.end), loadMaintenanceBlocks(userId, r.start, r.end), loadUnassignedJobs(userId)])
      .then(([printers, jobs, blocks, unassigned]) => setData({ printers, jobs, blocks, unassigned }), () => setData((d) => d ?? { printers: [], jobs: [], blocks: [], unassigned: [] }));
  }, [userId, day, zoom, lastMutation, reloads]);

  if (!userId) return null;
  if (!data) return <Skeleton variant="line" count={8} />;

  const shift = (days: number) => {
    const d = localDayStart(day);
    setDay(localDateText(new Date(d.getFullYear(), d.getMonth(), d.getDate() + days)));
  };
  const zoomIndex = GANTT_ZOOMS.indexOf(zoom);
  const describe = (id: string) => {
    const job = data.unassigned.find((j) => j.id === id);
    const bar = data.jobs.find((j) => j.print_job_id === id);
    const minutes = job?.duration_minutes ?? (bar ? Math.round((Date.parse(bar.end_time) - Date.parse(bar.start_time)) / 60_000) : 0);
    return `${job?.model_name ?? bar?.model_name ?? id} (${minutes}min)`;
  };
  const drop = async (printJobId: string, printerId: string, start: Date) => {
    const result = await assignJobToSlot(userId, printJobId, printerId, start).catch(() => ({ success: false }));
    if (result.success) {
      toast.success(t("scheduler.jobAssigned"));
      setReloads((n) => n + 1);
      onMutate();
    } else toast.error(t("scheduler.conflict"));
  };
  const saveBlock = async (printerId: string, start: Date, end: Date) => {
    try {
      await createMaintenanceBlock(userId, printerId, start, end);
      toast.success(t("common.success"));
      setBlockOpen(false);
      setReloads((n) => n + 1);
      onMutate();
      return true;
    } catch (e) {
      toast.error(errorText(e, t));
      return false;
    }
  };

  return (
    <div className="plan-page">
      <div className="plan-row">
        <button type="button" className="btn" aria-label={t("scheduler.previousDay")} onClick={() => shift(-1)}>←</button>
        <input type="date" aria-label={t("scheduler.startDay")} value={day} onChange={(e) => e.target.value && setDay(e.target.value)} />
        <button type="button" className="btn" aria-label={t("scheduler.nextDay")} onClick={() => shift(1)}>→</button>
        <button type="button" className="btn" onClick={() => setDay(localDateText(new Date()))}>{t("scheduler.today")}</button>
        <span className="plan-row" role="group" aria-label={t("scheduler.zoom")}>
          <button type="button" className="icon-btn" aria-label={t("scheduler.zoomIn")} disabled={zoomIndex === 0} onClick={() => setZoom(GANTT_ZOOMS[zoomIndex - 1])}><ZoomIn size={14} aria-hidden="true" /></button>
          {GANTT_ZOOMS.map((z) => <button key={z} type="button" className="mode-pill" aria-pressed={z === zoom} onClick={() => setZoom(z)}>{t(`scheduler.zoom_${z}`)}</button>)}
          <button type="button" className="icon-btn" aria-label={t("scheduler.zoomOut")} disabled={zoomIndex === GANTT_ZOOMS.length - 1} onClick={() => setZoom(GANTT_ZOOMS[zoomIndex + 1])}><ZoomOut size={14} aria-hidden="true" /></button>
        </span>
        {canEdit && <button type="button" className="btn" onClick={() => setBlockOpen(true)}>{t("scheduler.addMaintenance")}</button>}
      </div>
      {data.printers.length === 0 ? <p className="plan-muted">{t("schedule.noJobs")}</p> : (
        <div className="gantt-layout">
          <GanttChart printers={data.printers} jobs={data.jobs} blocks={data.blocks} range={range} zoom={zoom} canEdit={canEdit} onDrop={drop} describe={describe} />
          <aside className="gantt-side" aria-label={t("scheduler.unassignedJobs")}>
            <h3 className="sales-section-title">{t("scheduler.unassignedJobs")} ({data.unassigned.length})</h3>
            {data.unassigned.map((j) => (
              <div key={j.id} className="gantt-card" data-job-id={j.id} draggable={canEdit}
                onDragStart={(e) => { e.dataTransfer.setData(DRAG_TYPE, j.id); e.dataTransfer.setData("text/plain", j.id); }}>
                <span translate="no">{j.model_name}</span> · {j.duration_minutes} min{j.deadline ? ` · ${formatDate(j.deadline, i18n.language)}` : ""}
              </div>
            ))}
          </aside>
        </div>
      )}
      <BlockDialog open={blockOpen} printers={data.printers} onClose={() => setBlockOpen(false)} onSave={saveBlock} />
    </div>
  );
}
