// Backup and restore of quorvane.db, done by the host: a backup is written
// under a temporary name and renamed once checked; a restore checks a copy of
// the chosen file (integrity, this application's schema, an account) before
// it swaps it in, holding every page's statements during the swap. The bytes
// never cross the bridge.
import { DB_URL } from "../../shell/data/db";
import { formatBytes } from "../../shell/format";
import { invoke } from "../../shell/host";
import { exists, mkdir, readDir, stat } from "../../shell/host/fs";
import { refusalText, type FailureText, type HostRefusal } from "../../shell/notices/hostRefusals";

export const BACKUP_FILTERS = [{ name: "SQLite Database", extensions: ["db"] }];
/** The start of the host's refusal when a disk has no room ("... N bytes are needed ..."). */
const NOT_ENOUGH_SPACE = "not enough free space";

export interface BackupWritten {
  path: string;
  bytes: number;
}

export interface RestoreDone {
  restored: true;
  /** Where the database that was replaced is kept (in the backups folder). */
  previous: string;
}

export interface BackupFile {
  name: string;
  path: string;
  bytes: number;
  /** Last change, in milliseconds since the epoch. */
  modified: number;
}

/** "quorvane_backup_YYYY-MM-DD.db" with the UTC date. */
export function backupFileName(now: Date = new Date()): string {
  return `quorvane_backup_${now.toISOString().slice(0, 10)}.db`;
}

/** The data folder's backups folder, where backups go when no file dialog can be shown. */
export async function backupsFolder(): Promise<string> {
  const dir = await invoke<string>("path|resolve_directory", { directory: "AppData" });
  return invoke<string>("path|join", { paths: [dir, "backups"] });
}

/** The backup path in the backups folder (made when missing) named with the date; the host numbers it when taken. */
export async function datedBackupPath(now: Date = new Date()): Promise<string> {
  const folder = await backupsFolder();
  await mkdir(folder, { recursive: true });
  return invoke<string>("path|join", { paths: [folder, backupFileName(now)] });
}

/**
 * Writes a complete, checked copy of the database, every committed change included, to `target`.
 * `fresh`: never over an existing file: the host takes the first free of the name, "_2", "_3"...
 * (two pages backing up at once get a file each) and answers the path it wrote.
 */
export function createBackup(target: string, options: { fresh?: boolean } = {}): Promise<BackupWritten> {
  return invoke<BackupWritten>("sql|backup", { db: DB_URL, path: target, ...(options.fresh ? { fresh: true } : {}) });
}

/** Replaces the database with the file at `source` once a copy of it has passed every check. */
export function restoreBackup(source: string): Promise<RestoreDone> {
  return invoke<RestoreDone>("sql|restore", { db: DB_URL, path: source });
}

/** The backups in the backups folder, newest first; none when the folder does not exist yet. */
export async function listBackups(): Promise<BackupFile[]> {
  const folder = await backupsFolder();
  if (!(await exists(folder))) return [];
  const entries = (await readDir(folder)).filter((e) => e.isFile && e.name.endsWith(".db"));
  const files = await Promise.all(
    entries.map(async (e) => {
      const path = await invoke<string>("path|join", { paths: [folder, e.name] });
      const info = await stat(path);
      return { name: e.name, path, bytes: info.size, modified: info.mtime };
    }),
  );
  return files.sort((a, b) => b.modified - a.modified || b.name.localeCompare(a.name));
}

const textOf = (error: unknown) => (error instanceof Error ? error.message : String(error));

// The host's refusals by their fixed wording, first match wins.
const REFUSALS: HostRefusal[] = [
  { pattern: /not a regular file/, key: "settings.backupRefused.notRegular" },
  { pattern: /not a SQLite database/, key: "settings.backupRefused.notSqlite" },
  { pattern: /holds (?:table|index|trigger|view) "([^"]*)", which this application does not make/, key: "settings.backupRefused.stranger", value: "object" },
  { pattern: /'s (?:table|index|trigger|view) "([^"]*)" differs from/, key: "settings.backupRefused.changed", value: "object" },
  { pattern: /lacks (?:table|index|trigger|view) "([^"]*)"/, key: "settings.backupRefused.missing", value: "object" },
  { pattern: /schema version (\d+) is not this build's/, key: "settings.backupRefused.otherBuild", value: "version" },
  { pattern: /not a backup of this application/, key: "settings.backupRefused.foreign" },
  { pattern: /newer version of this application/, key: "settings.backupRefused.newer" },
  { pattern: /is damaged|malformed|half applied/, key: "settings.backupRefused.damaged" },
  { pattern: /holds no account/, key: "settings.backupRefused.noAccount" },
  { pattern: /table "([^"]*)" has no row numbers left/, key: "settings.backupRefused.counterUsedUp", value: "table" },
  { pattern: /cannot be restored from itself|cannot replace the database itself/, key: "settings.backupRefused.itself" },
];

/** What to tell the user about a failed backup or restore. */
export function describeFailure(error: unknown, action: "backup" | "restore"): FailureText {
  const text = textOf(error);
  if (text.includes(NOT_ENOUGH_SPACE)) {
    const needed = /(\d+) bytes are needed/.exec(text)?.[1];
    return { key: "settings.notEnoughSpace", values: { size: needed ? formatBytes(Number(needed)) : "?" } };
  }
  return refusalText(text, REFUSALS) ?? { key: action === "backup" ? "settings.backupFailed" : "settings.restoreFailed" };
}

/** True when the host has no file dialog to show (headless mode without scripted answers). */
export function isNoDialog(error: unknown): boolean {
  return textOf(error).includes("no dialog is available");
}
