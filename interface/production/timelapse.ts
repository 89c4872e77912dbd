// Timelapse recordings of a print job and the rules of their player. Frames are
// read through the file facility, and only inside the application's own folders.
import { execute, query } from "../shell/data/db";
import { readFile } from "../shell/host/fs";
import { resolveDirectory } from "../shell/host/path";

export interface TimelapseRecording {
  id: string; frame_count: number; storage_path: string; total_size_bytes: number;
  started_at: string; finished_at: string | null; status: string; print_job_id: string | null;
  [key: string]: unknown;
}
export interface TimelapseFrame { index: number; image_path: string; timestamp: string }

export const SPEEDS = [0.5, 1, 2, 4, 8] as const;
export type Speed = (typeof SPEEDS)[number];

/** The job's recordings, latest first; the job must be the account's. */
export function listRecordings(userId: string, jobId: string): Promise<TimelapseRecording[]> {
  return query<TimelapseRecording>(
    `SELECT t.id, t.frame_count, t.storage_path, t.total_size_bytes, t.started_at, t.finished_at, t.status, t.print_job_id
       FROM timelapse_recordings t JOIN print_jobs j ON j.id = t.print_job_id AND j.user_id = ?
      WHERE t.print_job_id = ? ORDER BY julianday(t.started_at) DESC, t.rowid DESC`,
    [userId, jobId],
  );
}

/** Marks the recording deleted when it belongs to a job of the account. */
export async function deleteRecording(userId: string, recordingId: string): Promise<void> {
  const done = await execute(
    `UPDATE timelapse_recordings SET status = 'deleted'
      WHERE id = ? AND status <> 'deleted' AND EXISTS (SELECT 1 FROM print_jobs j WHERE j.id = timelapse_recordings.print_job_id AND j.user_id = ?)`,
    [recordingId, userId],
  );
  if (done.rowsAffected !== 1) throw new Error("printJobs.timelapse.notFound");
}

/** Frames 1..count as frame_0001.jpg and on, in the recording's folder. */
export function frameList(recording: Pick<TimelapseRecording, "storage_path" | "frame_count" | "started_at">): TimelapseFrame[] {
  const count = Math.max(0, Math.floor(recording.frame_count));
  return Array.from({ length: count }, (_, i) => ({
    index: i, image_path: `${recording.storage_path}/frame_${String(i + 1).padStart(4, "0")}.jpg`, timestamp: recording.started_at,
  }));
}

/** The last component of the storage path (split at "/" and "\"), or null. */
export function recordingTitle(storagePath: string): string | null {
  return storagePath.split(/[\\/]/).filter(Boolean).pop() ?? null;
}

export function formatRecordingSize(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1024 * 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
}

export const frameIntervalMs = (fps: number, speed: number) => 1000 / (fps * speed);
/** The speed button: the next speed, from the fastest back to the slowest. */
export const nextSpeed = (speed: number): Speed => SPEEDS[(SPEEDS.indexOf(speed as Speed) + 1) % SPEEDS.length];
/** "+" and "-": one step faster or slower, stopping at the ends. */
export const stepSpeed = (speed: number, by: 1 | -1): Speed =>
  SPEEDS[Math.min(SPEEDS.length - 1, Math.max(0, SPEEDS.indexOf(speed as Speed) + by))];
/** The frame a click at fraction f of the scrub bar jumps to. */
export const scrubFrame = (fraction: number, total: number) => Math.round(Math.min(1, Math.max(0, fraction)) * Math.max(0, total - 1));
/** The played share of the scrub bar (a single frame shows none). */
export const playedFraction = (index: number, total: number) => (total > 1 ? index / (total - 1) : 0);

let appFolders: Promise<string[]> | null = null;
function applicationFolders(): Promise<string[]> {
  appFolders ??= Promise.all((["AppData", "AppLocalData", "AppCache"] as const).map((d) => resolveDirectory(d))).catch((e) => {
    appFolders = null;
    throw e;
  });
  return appFolders;
}

/** Whether the path lies inside one of the application's folders, with no "..". */
export async function isInsideAppFolders(path: string): Promise<boolean> {
  if (!path.startsWith("/") || path.split("/").includes("..")) return false;
  const folders = await applicationFolders();
  return folders.some((f) => path.startsWith(`${f}/`));
}

/** The frame's picture as an object URL; null for a path outside the app's folders or a failed read. */
export async function loadFrame(path: string): Promise<string | null> {
  try {
    if (!(await isInsideAppFolders(path))) return null;
    const bytes = await readFile(path);
    return URL.createObjectURL(new Blob([bytes as BlobPart], { type: "image/jpeg" }));
  } catch {
    return null;
  }
}
