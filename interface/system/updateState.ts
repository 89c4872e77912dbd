// The installation's update state (the row of `app_update_state`), the update
// check and the package download. The hook and the settings section sit on it.
import { invoke } from "../shell/host";
import { execute, query } from "../shell/data/db";
import { appVersion } from "../shell/nav/moduleCatalog";

export const UPDATE_ROW_ID = "singleton";
export const DOWNLOAD_ATTEMPTS = 3;
export const DOWNLOAD_RETRY_WAIT_MS = 60_000;
export type UpdateStatus = "idle" | "checking" | "downloading" | "ready" | "failed";

const FIRST_ROW = "WHERE id = (SELECT id FROM app_update_state LIMIT 1)";

export interface UpdateInfo {
  version: string;
  downloadUrl: string;
  checksum: string;
  changelog: string;
  releaseDate: string;
}

export interface UpdateState {
  currentVersion: string;
  lastCheckAt: string | null;
  availableVersion: string | null;
  downloadPath: string | null;
  status: string;
}

const text = (value: unknown): string => (typeof value === "string" ? value : "");

/** The update a check_for_update answer offers: only with a version, an address and a checksum. */
export function toInfo(result: unknown): UpdateInfo | null {
  if (!result || typeof result !== "object") return null;
  const r = result as Record<string, unknown>;
  if (r.has_update !== true) return null;
  const info = {
    version: text(r.available_version),
    downloadUrl: text(r.download_url),
    checksum: text(r.checksum),
    changelog: text(r.changelog),
    releaseDate: text(r.release_date),
  };
  return info.version && info.downloadUrl && info.checksum ? info : null;
}

/** The core answers without `available_version` only when the service could not be asked. */
export function isFallbackAnswer(result: unknown): boolean {
  return !result || typeof result !== "object" || text((result as Record<string, unknown>).available_version) === "";
}

export function checksumsMatch(expected: string | null | undefined, returned: string | null | undefined): boolean {
  const a = (expected ?? "").trim().toLowerCase();
  const b = (returned ?? "").trim().toLowerCase();
  return a !== "" && a === b;
}

let runningVersion: Promise<string> | null = null;

/** The host's version, else the built-in one; the first answer serves for the life of the page. */
export function getRunningVersion(): Promise<string> {
  if (!runningVersion) {
    runningVersion = invoke<string>("app|version", {}).then(
      (v) => (typeof v === "string" && v.trim() ? v.trim() : appVersion),
      () => appVersion,
    );
  }
  return runningVersion;
}

/**
 * The row in place with the running version. It is read first and written only
 * where it lacks something, so that a page that only looks writes nothing.
 */
export async function ensureUpdateStateRow(): Promise<void> {
  try {
    const version = await getRunningVersion();
    const [found] = await query<{ singleton: number | null; first_version: string | null; row_count: number }>(
      `SELECT (SELECT 1 FROM app_update_state WHERE id = ?) AS singleton,
              (SELECT current_version FROM app_update_state ${FIRST_ROW}) AS first_version,
              (SELECT COUNT(*) FROM app_update_state) AS row_count`,
      [UPDATE_ROW_ID],
    );
    if (!found?.singleton) await execute("INSERT OR IGNORE INTO app_update_state (id, current_version, status) VALUES (?, ?, 'idle')", [UPDATE_ROW_ID, version]);
    if (Number(found?.row_count) > 0 && found?.first_version !== version) {
      await execute(`UPDATE app_update_state SET current_version = ? ${FIRST_ROW} AND current_version IS NOT ?`, [version, version]);
    }
  } catch (error) {
    console.warn("[updater] update state row not ensured:", error);
  }
}

export async function setUpdateStatus(status: UpdateStatus): Promise<void> {
  await execute(`UPDATE app_update_state SET status = ? ${FIRST_ROW}`, [status]);
}

let staleStatusCleared = false;

/** Work shown as running when the page starts is left over from a closed window: it failed. */
async function clearStaleStatus(status: string | null): Promise<string | null> {
  if (staleStatusCleared) return status;
  staleStatusCleared = true;
  if (status !== "checking" && status !== "downloading") return status;
  await execute(`UPDATE app_update_state SET status = 'failed' ${FIRST_ROW} AND status IN ('checking', 'downloading')`);
  return "failed";
}

/** For tests that stand for a fresh page load. */
export function resetUpdaterPageForTests(): void {
  staleStatusCleared = false;
  runningVersion = null;
}

export async function readUpdateState(): Promise<UpdateState | null> {
  await ensureUpdateStateRow();
  const rows = await query<{
    current_version: string;
    last_check_at: string | null;
    available_version: string | null;
    download_path: string | null;
    status: string | null;
  }>(`SELECT id, current_version, last_check_at, available_version, download_path, status FROM app_update_state ${FIRST_ROW}`);
  const row = rows[0];
  if (!row) return null;
  return {
    currentVersion: row.current_version,
    lastCheckAt: row.last_check_at,
    availableVersion: row.available_version,
    downloadPath: row.download_path,
    status: (await clearStaleStatus(row.status)) ?? "idle",
  };
}

/** Checks for an update. An unreachable service is a failed check: status "failed", no time stamped. */
export async function runUpdateCheck(now: () => Date = () => new Date()): Promise<UpdateInfo | null> {
  await ensureUpdateStateRow();
  await setUpdateStatus("checking");
  try {
    const result = await invoke<unknown>("check_for_update");
    if (isFallbackAnswer(result)) throw new Error("the update service could not be reached");
    const info = toInfo(result);
    const at = now().toISOString();
    if (info) {
      await execute(`UPDATE app_update_state SET last_check_at = ?, available_version = ?, status = 'idle' ${FIRST_ROW}`, [at, info.version]);
    } else {
      await execute(`UPDATE app_update_state SET last_check_at = ?, status = 'idle' ${FIRST_ROW}`, [at]);
    }
    return info;
  } catch (error) {
    await setUpdateStatus("failed").catch(() => {});
    throw error;
  }
}

async function packagePath(now: number): Promise<string> {
  const name = `quorvane-update-${now}.bin`;
  try {
    const dir = await invoke<string>("path|resolve_directory", { directory: "AppData" });
    return await invoke<string>("path|join", { paths: [dir, "updates", name] });
  } catch {
    return name;
  }
}

export interface DownloadOutcome {
  ok: boolean;
  error?: string;
}

export interface DownloadOptions {
  now?: () => number;
  wait?: (ms: number) => Promise<void>;
}

const sleep = (ms: number) => new Promise<void>((resolve) => setTimeout(resolve, ms));

/** Downloads and verifies the package: 3 attempts, 60 s apart; a digest that differs removes the file. */
export async function downloadUpdatePackage(url: string, expectedChecksum: string, options: DownloadOptions = {}): Promise<DownloadOutcome> {
  const wait = options.wait ?? sleep;
  await ensureUpdateStateRow();
  await setUpdateStatus("downloading");
  const savePath = await packagePath((options.now ?? Date.now)());
  let lastError = "";
  for (let attempt = 1; attempt <= DOWNLOAD_ATTEMPTS; attempt++) {
    let answer: { save_path?: unknown; checksum?: unknown };
    try {
      answer = await invoke("download_update", { url, expectedChecksum, savePath });
    } catch (error) {
      lastError = error instanceof Error ? error.message : String(error);
      if (attempt < DOWNLOAD_ATTEMPTS) await wait(DOWNLOAD_RETRY_WAIT_MS);
      continue;
    }
    if (checksumsMatch(expectedChecksum, text(answer.checksum))) {
      await execute(`UPDATE app_update_state SET download_path = ?, status = 'ready' ${FIRST_ROW}`, [text(answer.save_path) || savePath]);
      return { ok: true };
    }
    // Only the file this download named is removed, whatever path the answer carries.
    try {
      await invoke("fs|remove", { path: savePath });
    } catch {
      // A file that cannot be removed is never marked ready either.
    }
    await setUpdateStatus("failed");
    return { ok: false, error: "the downloaded package does not match its checksum" };
  }
  await setUpdateStatus("failed");
  return { ok: false, error: lastError };
}
