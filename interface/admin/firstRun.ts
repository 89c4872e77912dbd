// The first-run marker and the wizard's progress. The marker's absence from the
// application-data folder makes the shell open the wizard; the progress lives in
// the singleton row `wizard_state`, so an interrupted wizard resumes at its step.
import { invoke } from "../shell/host";
import { execute, query } from "../shell/data/db";
import { logAudit } from "../shell/audit/auditLog";
import { loadSession } from "../shell/auth/session";

export const FIRST_RUN_MARKER = "first-run-complete.json";
export const WIZARD_STEP_COUNT = 10;
/** The administrator-account step: it passes by itself once an administrator exists. */
export const ACCOUNT_STEP_INDEX = 1;

/**
 * The step number and count the wizard shows. A step that passes by itself is
 * not counted, so the numbers a user reads run 1, 2, 3 without a gap.
 */
export function shownStepNumber(index: number, accountStepPasses: boolean): { current: number; total: number } {
  if (!accountStepPasses || index < ACCOUNT_STEP_INDEX) {
    return { current: index + 1, total: WIZARD_STEP_COUNT - (accountStepPasses ? 1 : 0) };
  }
  return { current: Math.max(1, index), total: WIZARD_STEP_COUNT - 1 };
}
const LAST_STEP = WIZARD_STEP_COUNT - 1;

async function markerPath(): Promise<string> {
  const dir = await invoke<string>("path|resolve_directory", { directory: "AppData" });
  return invoke<string>("path|join", { paths: [dir, FIRST_RUN_MARKER] });
}

/** True when the marker file is missing, or when the check cannot be made. */
export async function needsFirstRunWizard(): Promise<boolean> {
  try {
    return !(await invoke<boolean>("fs|exists", { path: await markerPath() }));
  } catch {
    return true;
  }
}

export interface FirstRunMarker {
  completedAt: string;
  version: string;
  steps: unknown[];
}

/** Writes the marker as indented JSON, replacing any earlier one. */
export async function writeFirstRunMarker(content: FirstRunMarker): Promise<void> {
  await invoke("fs|write_text_file", { path: await markerPath(), contents: JSON.stringify(content, null, 2) });
}

/** Removes the marker when it exists; a failure leaves things as they are. */
export async function deleteFirstRunMarker(): Promise<void> {
  try {
    const path = await markerPath();
    if (await invoke<boolean>("fs|exists", { path })) await invoke("fs|remove", { path });
  } catch (error) {
    console.warn("[Wizard] marker could not be removed:", error);
  }
}

export interface WizardState {
  id: number;
  current_step: number;
  completed: number;
  completed_at: string | null;
  skipped_steps: string;
  started_at: string;
  updated_at: string;
}

export async function getWizardState(): Promise<WizardState | null> {
  const rows = await query<WizardState & Record<string, unknown>>("SELECT * FROM wizard_state WHERE id = 1");
  return rows[0] ?? null;
}

function checkedIndex(index: number): number {
  if (!Number.isInteger(index) || index < 0 || index > LAST_STEP) throw new Error(`No wizard step ${index}`);
  return index;
}

// Every write makes the row when a restored or hand-edited database lost it.
const ENSURE_ROW = "INSERT OR IGNORE INTO wizard_state (id) VALUES (1)";

export async function saveStepCompletion(index: number): Promise<void> {
  const next = checkedIndex(index) + 1;
  await execute(ENSURE_ROW);
  await execute("UPDATE wizard_state SET current_step = ?, updated_at = datetime('now') WHERE id = 1", [next]);
}

export async function skipStep(index: number): Promise<void> {
  const step = checkedIndex(index);
  await execute(ENSURE_ROW);
  await execute(
    `UPDATE wizard_state SET
       skipped_steps = CASE WHEN EXISTS (SELECT 1 FROM json_each(skipped_steps) WHERE value = ?)
                       THEN skipped_steps ELSE json_insert(skipped_steps, '$[#]', ?) END,
       current_step = ?, updated_at = datetime('now')
     WHERE id = 1`,
    [step, step, step + 1],
  );
}

export async function completeWizard(): Promise<void> {
  await execute(ENSURE_ROW);
  await execute("UPDATE wizard_state SET completed = 1, completed_at = datetime('now'), updated_at = datetime('now') WHERE id = 1");
}

export async function resetWizardState(): Promise<void> {
  await execute(ENSURE_ROW);
  await execute(
    `UPDATE wizard_state SET current_step = 0, completed = 0, completed_at = NULL, skipped_steps = '[]',
       started_at = datetime('now'), updated_at = datetime('now') WHERE id = 1`,
  );
}

/** 0 without a row or once completed, else the stored step. */
export async function getResumeStep(): Promise<number> {
  const state = await getWizardState();
  if (!state || Number(state.completed) === 1) return 0;
  return Number(state.current_step) || 0;
}

/** The step the wizard opens at: the resume step kept inside the ten, 0 when it cannot be read. */
export async function openingStep(): Promise<number> {
  try {
    return Math.min(Math.max(await getResumeStep(), 0), LAST_STEP);
  } catch {
    return 0;
  }
}

/**
 * Records a wizard event in the audit log, best effort: the log has no place for
 * a free event name, so it goes in as a "settings" change of the field "event".
 */
export async function logWizardEvent(event: string, data?: Record<string, unknown>): Promise<void> {
  try {
    const fields = [{ field: "event", oldValue: null, newValue: event }];
    if (data !== undefined) fields.push({ field: "data", oldValue: null, newValue: JSON.stringify(data) });
    await logAudit({ userId: loadSession()?.id ?? "unknown", module: "settings", operation: "create", changedFields: fields });
  } catch (error) {
    console.warn("[Wizard] event not recorded:", event, error);
  }
}
