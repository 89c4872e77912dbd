// The slicers page's own reads: the account's printers and the models that carry a mesh.
import { query } from "../../shell/data/db";

export interface PrinterChoice { id: string; name: string }
export interface SliceableModel { id: string; name: string; stl_path: string }

export const listPrinterChoices = (userId: string) =>
  query<{ id: string; name: string }>("SELECT id, name FROM printers WHERE user_id = ? ORDER BY name", [userId]);

export const listSliceableModels = (userId: string) =>
  query<{ id: string; name: string; stl_path: string }>(
    "SELECT id, name, stl_path FROM models WHERE user_id = ? AND stl_path IS NOT NULL AND stl_path <> '' ORDER BY name",
    [userId],
  );
