// The Gantt drawing: header marks, one row per printer with its job bars,
// blocks and overlap bands; bars and side-list cards are dropped on a row.
import { useState, type DragEvent } from "react";
import { AlertTriangle } from "lucide-react";
import { useTranslation } from "react-i18next";
import { formatDateTime } from "../../shell/format";
import { parseDateValue } from "../../shell/format/dates";
import {
  HEADER_HEIGHT_PX, LABEL_WIDTH_PX, ROW_HEIGHT_PX, barColours, barSpan, chartWidth, conflictBands, dropInstant, headerMarks,
  type GanttRange, type GanttZoom,
} from "../schedule/ganttGeometry";
import type { SchedulePrinter } from "../schedule/scheduleQueries";
import type { MaintenanceBlock, ScheduledJob } from "../schedule/schedulerStore";

export const DRAG_TYPE = "application/x-quorvane-print-job";

export interface GanttChartProps {
  printers: SchedulePrinter[];
  jobs: ScheduledJob[];
  blocks: MaintenanceBlock[];
  range: GanttRange;
  zoom: GanttZoom;
  canEdit: boolean;
  onDrop: (printJobId: string, printerId: string, start: Date) => void;
  /** A dragged job's name and minutes, for the ghost label. */
  describe: (printJobId: string) => string;
}

const instant = (text: string) => parseDateValue(text) ?? new Date(Number.NaN);

export function GanttChart({ printers, jobs, blocks, range, zoom, canEdit, onDrop, describe }: GanttChartProps) {
  const { t, i18n } = useTranslation();
  const [tip, setTip] = useState<{ x: number; y: number; job: ScheduledJob } | null>(null);
  const [ghost, setGhost] = useState<string | null>(null);
  const width = chartWidth(range, zoom);
  const marks = headerMarks(range, zoom);
  const colours = barColours(jobs.map((j) => j.print_job_id));
  const bands = conflictBands(jobs.map((j) => ({ id: j.id, printerId: j.printer_id, start: instant(j.start_time), end: instant(j.end_time) })));

  const drop = (printerId: string) => (e: DragEvent<HTMLDivElement>) => {
    e.preventDefault();
    setGhost(null);
    const id = e.dataTransfer.getData(DRAG_TYPE) || e.dataTransfer.getData("text/plain");
    if (!id || !canEdit) return;
    const offset = e.clientX - e.currentTarget.getBoundingClientRect().left;
    onDrop(id, printerId, dropInstant(offset, range, zoom));
  };
  const dragStart = (id: string) => (e: DragEvent<HTMLElement>) => {
    e.dataTransfer.setData(DRAG_TYPE, id);
    e.dataTransfer.setData("text/plain", id);
    setGhost(describe(id));
  };

  return (
    <div className="gantt-scroll" data-testid="gantt">
      {ghost && <div className="plan-muted" aria-live="polite" translate="no">{ghost}</div>}
      <div className="gantt-header" style={{ height: HEADER_HEIGHT_PX }}>
        <div className="gantt-label" />
        <div className="gantt-track" style={{ width, height: HEADER_HEIGHT_PX }}>
          {marks.map((m) => (
            <div key={m.at.getTime()} className="gantt-mark" style={{ left: m.x }}><span className="gantt-mark-label">{m.label}</span></div>
          ))}
        </div>
      </div>
      {printers.map((p) => (
        <div key={p.id} className="gantt-row" style={{ height: ROW_HEIGHT_PX }}>
          <div className="gantt-label" style={{ width: LABEL_WIDTH_PX }} translate="no">{p.name}</div>
          <div
            className="gantt-track" style={{ width, height: ROW_HEIGHT_PX }} data-printer-id={p.id} aria-label={p.name}
            onDragOver={(e) => canEdit && e.preventDefault()} onDrop={drop(p.id)}
          >
            {marks.map((m) => <div key={m.at.getTime()} className="gantt-mark" style={{ left: m.x }} />)}
            {blocks.filter((b) => b.printer_id === p.id).map((b) => {
              const span = barSpan(instant(b.start_time), instant(b.end_time), range, zoom);
              return span && <div key={b.id} className="gantt-block" style={span} title={b.reason ?? t("scheduler.maintenanceBlock")} />;
            })}
            {jobs.filter((j) => j.printer_id === p.id).map((j) => {
              const span = barSpan(instant(j.start_time), instant(j.end_time), range, zoom);
              if (!span) return null;
              return (
                <div
                  key={j.id} className="gantt-bar" data-job-id={j.print_job_id} style={{ ...span, background: colours.get(j.print_job_id) }}
                  draggable={canEdit} onDragStart={dragStart(j.print_job_id)} onDragEnd={() => setGhost(null)}
                  onMouseEnter={(e) => setTip({ x: e.clientX + 12, y: e.clientY + 12, job: j })} onMouseLeave={() => setTip(null)}
                >
                  {j.is_at_risk === 1 && <AlertTriangle size={12} aria-label={t("scheduler.atRisk")} />}
                  {span.width > 60 && <span translate="no">{j.model_name}</span>}
                </div>
              );
            })}
            {bands.filter((b) => b.printerId === p.id).map((b, i) => {
              const span = barSpan(b.start, b.end, range, zoom);
              return span && <div key={i} className="gantt-conflict" style={span} aria-hidden="true" />;
            })}
          </div>
        </div>
      ))}
      {tip && (
        <div className="gantt-tooltip" style={{ left: tip.x, top: tip.y }}>
          <div translate="no">{tip.job.model_name || tip.job.print_job_id}</div>
          {tip.job.deadline && <div>{t("scheduler.deadline")}: {formatDateTime(tip.job.deadline, "pl")}</div>}
          {tip.job.is_at_risk === 1 && <span className="plan-pill critical">{t("scheduler.atRisk")}</span>}
          <span className="plan-muted">{formatDateTime(tip.job.start_time, i18n.language)}</span>
        </div>
      )}
    </div>
  );
}
