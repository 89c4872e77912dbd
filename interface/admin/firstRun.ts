// The first-run marker: its absence from the application-data folder makes
// the shell open the wizard.
import { invoke } from "../shell/host";

export const FIRST_RUN_MARKER = "first-run-complete.json";

/** True when the marker file is missing, or when the check cannot be made. */
export async function needsFirstRunWizard(): Promise<boolean> {
  try {
    const dir = await invoke<string>("path|resolve_directory", { directory: "AppData" });
    const path = await invoke<string>("path|join", { paths: [dir, FIRST_RUN_MARKER] });
    return !(await invoke<boolean>("fs|exists", { path }));
  } catch {
    return true;
  }
}
