// The batch tab's two dialogs: creating a batch from queued jobs with a live
// preview, and one batch's detail with its layout and jobs.
import { useMemo, useState, type FormEvent } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { formatDate } from "../../shell/format";
import { NestingPreview } from "../batches/NestingPreview";
import { layoutOnPlate } from "../batches/plateLayout";
import type { BatchDetail } from "../batches/batchStore";
import { bedOf, type QueuedJobBox, type SchedulePrinter } from "../schedule/scheduleQueries";
import { layoutItemOf } from "./queueItems";

export function CreateBatchDialog({ jobs, printers, onClose, onCreate }: {
  jobs: QueuedJobBox[];
  printers: SchedulePrinter[];
  onClose: () => void;
  onCreate: (jobs: QueuedJobBox[], printerId: string) => Promise<void>;
}) {
  const { t } = useTranslation();
  const [printerId, setPrinterId] = useState(printers[0]?.id ?? "");
  const [picked, setPicked] = useState<Set<string>>(new Set());
  const [saving, setSaving] = useState(false);
  const chosen = jobs.filter((j) => picked.has(j.queue_id));
  const bed = bedOf(printers.find((p) => p.id === printerId));
  const layout = useMemo(() => layoutOnPlate(chosen.map((j) => layoutItemOf(j, 50)), bed.x, bed.y), [chosen, bed.x, bed.y]);
  const toggle = (id: string) => setPicked((s) => { const n = new Set(s); if (n.has(id)) n.delete(id); else n.add(id); return n; });
  const submit = async (e: FormEvent) => {
    e.preventDefault();
    if (!chosen.length || !printerId) return;
    setSaving(true);
    await onCreate(chosen, printerId);
    setSaving(false);
  };
  return (
    <Modal open title={t("nesting.createBatch")} onClose={onClose} onSubmit={submit} size="lg" footer={<ModalSaveFooter onCancel={onClose} saving={saving} saveLabel={t("nesting.createBatch")} />}>
      <label className="plan-field">
        {t("nesting.batchPrinter")}
        <select value={printerId} onChange={(e) => setPrinterId(e.target.value)}>{printers.map((p) => <option key={p.id} value={p.id}>{p.name}</option>)}</select>
      </label>
      <fieldset className="plan-card">
        <legend>{t("nesting.selectJobs")} ({chosen.length}/{jobs.length})</legend>
        <span className="plan-muted">{t("nesting.selectJobsHint")}</span>
        {jobs.length === 0 ? <span>{t("nesting.noQueueJobs")}</span> : (
          <>
            <label className="plan-check">
              <input type="checkbox" checked={chosen.length === jobs.length} onChange={(e) => setPicked(new Set(e.target.checked ? jobs.map((j) => j.queue_id) : []))} />
              {t("nesting.selectAll")}
            </label>
            {jobs.map((j) => {
              const box = layoutItemOf(j, 50);
              return (
                <label key={j.queue_id} className="plan-check">
                  <input type="checkbox" checked={picked.has(j.queue_id)} onChange={() => toggle(j.queue_id)} />
                  <span translate="no">{j.model_name}</span> <span className="plan-muted">{box.width_mm}×{box.depth_mm} mm</span>
                  <span className="plan-pill" translate="no">{j.material}{j.color ? ` · ${j.color}` : ""}</span>
                </label>
              );
            })}
          </>
        )}
      </fieldset>
      {chosen.length > 0 && printerId && <NestingPreview result={layout} width={500} height={350} jobMap={new Map(chosen.map((j) => [j.print_job_id, j.model_name]))} />}
    </Modal>
  );
}

export function BatchDetailDialog({ batch, printers, boxes, onClose }: {
  batch: BatchDetail;
  printers: SchedulePrinter[];
  boxes: QueuedJobBox[];
  onClose: () => void;
}) {
  const { t, i18n } = useTranslation();
  const printer = printers.find((p) => p.id === batch.printer_id);
  const bed = bedOf(printer);
  const byJob = new Map(boxes.map((b) => [b.print_job_id, b]));
  // Jobs are named by their models, also those that have left the print queue.
  const jobNames = new Map<string, string>();
  for (const j of batch.jobs) if (j.model_name) jobNames.set(j.print_job_id, j.model_name);
  const items = batch.jobs.map((j) => {
    const known = byJob.get(j.print_job_id);
    return known ? layoutItemOf(known, 50) : { id: j.print_job_id, print_job_id: j.print_job_id, model_name: jobNames.get(j.print_job_id) ?? j.print_job_id, width_mm: 50, depth_mm: 50, height_mm: 50, quantity: 1, filament_id: null, color: null };
  });
  return (
    <Modal open title={t("nesting.batchDetail")} onClose={onClose} size="lg">
      <div className="plan-row">
        <span className={`plan-pill ${batch.status}`}>{t(`nesting.status_${batch.status}`, batch.status)}</span>
        <span translate="no">{printer?.name ?? "—"}</span>
        <span>{formatDate(batch.created_at, i18n.language)}</span>
      </div>
      <NestingPreview result={layoutOnPlate(items, bed.x, bed.y)} jobMap={jobNames} />
      <h3 className="sales-section-title">{t("nesting.batchJobs")} ({batch.jobs.length})</h3>
      <ul className="plan-list">
        {batch.jobs.map((j) => <li key={j.print_job_id} translate="no">{jobNames.get(j.print_job_id) ?? `${j.print_job_id.slice(0, 8)}…`}</li>)}
      </ul>
    </Modal>
  );
}
