// Workbooks are written where the user chooses; the dialog admits the picked path
// to the file facility for the rest of the run.
import { save } from "../host/dialog";
import { writeFile } from "../host/fs";

export const EXCEL_FILTER = { name: "Excel", extensions: ["xlsx"] };

/** Asks where to save `fileName` and writes the bytes there; false when the dialog was cancelled. */
export async function saveBytesThroughDialog(fileName: string, bytes: Uint8Array): Promise<boolean> {
  const path = await save({ defaultPath: fileName, filters: [EXCEL_FILTER] });
  if (typeof path !== "string" || path === "") return false;
  await writeFile(path, bytes);
  return true;
}
