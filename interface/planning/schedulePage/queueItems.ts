// Turns queued jobs' boxes into the packers' inputs: the absent sides count
// as 50 mm for suggestions and batches, and as 0 (no model) for nesting.
import type { LayoutItem, NestingItem } from "../batches/nestingTypes";
import type { QueuedJobBox } from "../schedule/scheduleQueries";

const side = (value: number | null, absent: number) => (value === null || value === undefined ? absent : Number(value));

export function layoutItemOf(job: QueuedJobBox, absent: number): LayoutItem {
  return {
    id: job.queue_id, print_job_id: job.print_job_id, model_name: job.model_name, width_mm: side(job.bounding_x, absent),
    depth_mm: side(job.bounding_y, absent), height_mm: side(job.bounding_z, absent), quantity: 1, filament_id: job.filament_id, color: job.color,
  };
}

export function nestingItemOf(job: QueuedJobBox, absent: number): NestingItem {
  return {
    print_job_id: job.print_job_id, model_name: job.model_name, bbox_x_mm: side(job.bounding_x, absent), bbox_y_mm: side(job.bounding_y, absent),
    bbox_z_mm: side(job.bounding_z, absent), quantity: 1, rotation_allowed: true, priority: 0, filament_id: job.filament_id,
    material: job.material, color: job.color,
  };
}
