// Shapes of the plate packers' inputs and results.

export interface NestingItem {
  print_job_id: string;
  model_name: string;
  bbox_x_mm: number;
  bbox_y_mm: number;
  bbox_z_mm: number;
  quantity: number;
  rotation_allowed: boolean;
  priority: number;
  filament_id?: string | null;
  material?: string | null;
  color?: string | null;
}

export type SortStrategy = "height_desc" | "area_desc" | "longest_side";

export interface NestingConfig {
  margin_mm: number;
  allow_rotation: boolean;
  max_layers: number;
  sort_strategy: SortStrategy | (string & {});
}

export const defaultNestingConfig: Readonly<NestingConfig> = Object.freeze({
  margin_mm: 5,
  allow_rotation: true,
  max_layers: 1,
  sort_strategy: "height_desc",
});

export interface NestingPacking {
  placements: { item_index: number; x_mm: number; y_mm: number; rotated: boolean; layer: number }[];
  utilization_pct: number;
  total_items_placed: number;
  items_overflow: number;
  estimated_time_min: number;
}

/** One job's box as the preview layout takes it. */
export interface LayoutItem {
  id: string;
  print_job_id: string;
  model_name: string;
  width_mm: number;
  depth_mm: number;
  height_mm: number;
  quantity: number;
  filament_id: string | null;
  color: string | null;
}

export interface LayoutPlacement {
  job_id: string;
  x_mm: number;
  y_mm: number;
  rotated: boolean;
  width_mm: number;
  depth_mm: number;
}

export interface NestingLayout {
  bed_width_mm: number;
  bed_depth_mm: number;
  placements: LayoutPlacement[];
  utilization_pct: number;
  overflow: LayoutItem[];
}
