// The nesting of the selected queue rows on a chosen printer, made into a batch on request.
import { useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { formatNumber } from "../../shell/format";
import { NestingPreview } from "../batches/NestingPreview";
import { nestOnPlates } from "../batches/plateLayout";
import type { NestingLayout } from "../batches/nestingTypes";
import { bedOf, type QueuedJobBox, type SchedulePrinter } from "../schedule/scheduleQueries";
import { layoutItemOf } from "./queueItems";

export interface NestDialogProps {
  jobs: QueuedJobBox[];
  printers: SchedulePrinter[];
  onClose: () => void;
  onCreate: (printerId: string) => Promise<void>;
}

export function NestDialog({ jobs, printers, onClose, onCreate }: NestDialogProps) {
  const { t, i18n } = useTranslation();
  const [printerId, setPrinterId] = useState(printers[0]?.id ?? "");
  const [busy, setBusy] = useState(false);
  const bed = bedOf(printers.find((p) => p.id === printerId));
  const { nest, layout } = useMemo(() => {
    const items = jobs.map((j) => layoutItemOf(j, 0));
    const result = nestOnPlates(items.map((i) => ({ id: i.id, width: i.width_mm, depth: i.depth_mm })), { width: bed.x, depth: bed.y });
    const byId = new Map(items.map((i) => [i.id, i]));
    const firstPlate: NestingLayout = {
      bed_width_mm: bed.x, bed_depth_mm: bed.y, utilization_pct: result.utilization * 100,
      placements: result.placements.filter((p) => p.plate === 0).map((p) => ({
        job_id: byId.get(p.id)?.print_job_id ?? p.id, x_mm: p.x, y_mm: p.y, rotated: p.rotation === 90, width_mm: p.width, depth_mm: p.depth,
      })),
      overflow: result.unplaced.map((id) => byId.get(id)).filter((i) => i !== undefined),
    };
    return { nest: result, layout: firstPlate };
  }, [jobs, bed.x, bed.y]);
  const names = new Map(jobs.map((j) => [j.print_job_id, j.model_name]));
  const lang = i18n.language;
  const create = async () => {
    setBusy(true);
    await onCreate(printerId);
    setBusy(false);
  };
  return (
    <Modal open title={t("printQueue.nestPreview")} onClose={onClose} size="lg" footer={
      <div className="plan-row">
        <button type="button" className="btn" onClick={onClose}>{t("common.cancel")}</button>
        <button type="button" className="btn btn-primary" disabled={!printerId || busy} onClick={create}>{t("printQueue.nestCreateBatch")}</button>
      </div>
    }>
      <label className="plan-field">
        {t("schedule.printer")}
        <select value={printerId} onChange={(e) => setPrinterId(e.target.value)}>
          {printers.map((p) => { const b = bedOf(p); return <option key={p.id} value={p.id}>{p.name} ({b.x}×{b.y} mm)</option>; })}
        </select>
      </label>
      {nest.plateCount > 1 && <p className="plan-error" role="alert">{t("printQueue.nestMultiPlate", { count: nest.plateCount })}</p>}
      <div className="plan-grid-3">
        <div className="plan-figure"><span className="label">{t("printQueue.nestUtilization")}</span><span className="value">{formatNumber(nest.utilization * 100, 1, lang)}%</span></div>
        <div className="plan-figure"><span className="label">{t("printQueue.nestOverflow")}</span><span className={`value${nest.unplaced.length > 0 ? " plan-error" : ""}`}>{nest.unplaced.length}</span></div>
        <div className="plan-figure"><span className="label">{t("printQueue.nestTimeSavings")}</span><span className="value">{formatNumber(nest.timeSaving * 100, 0, lang)}%</span></div>
        <div className="plan-figure"><span className="label">{t("printQueue.nestPlates")}</span><span className="value">{nest.plateCount}</span></div>
      </div>
      <NestingPreview result={layout} width={500} height={350} jobMap={names} />
    </Modal>
  );
}
