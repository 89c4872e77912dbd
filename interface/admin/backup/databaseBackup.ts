// Backup and restore of quorvane.db. Both hold the data layer, so no statement
// of the interface runs while the file is copied or swapped; the bytes never
// cross the bridge (the file facility copies them).
import { whileDataLayerHeld, type HeldDb } from "../../shell/data/db";
import { invoke } from "../../shell/host";
import { copyFile, exists, remove, rename, stat } from "../../shell/host/fs";

export const DATABASE_FILE = "quorvane.db";
/** The first 16 bytes of every SQLite 3 database file. */
export const SQLITE_HEADER = "SQLite format 3\u0000";
export const BACKUP_FILTERS = [{ name: "SQLite Database", extensions: ["db"] }];

export class BackupError extends Error {}

export async function databaseFilePath(): Promise<string> {
  const dir = await invoke<string>("path|resolve_directory", { directory: "AppData" });
  return invoke<string>("path|join", { paths: [dir, DATABASE_FILE] });
}

/** "quorvane_backup_YYYY-MM-DD.db" with the UTC date. */
export function backupFileName(now: Date = new Date()): string {
  return `quorvane_backup_${now.toISOString().slice(0, 10)}.db`;
}

/** Whether the file begins with the SQLite header (only its first 16 bytes are read). */
export async function hasSqliteHeader(path: string): Promise<boolean> {
  const head = atob(await invoke<string>("fs|read_file", { path, length: SQLITE_HEADER.length }));
  return head === SQLITE_HEADER;
}

// Moves every committed change out of the write-ahead log into the file; a busy
// checkpoint would leave the file without some of them.
async function checkpoint(db: HeldDb): Promise<void> {
  const rows = await db.select<{ busy: number }>("PRAGMA wal_checkpoint(TRUNCATE)");
  if (Number(rows[0]?.busy) !== 0) throw new BackupError("the database is busy: its log could not be written into the file");
}

async function sameFile(a: string, b: string): Promise<boolean> {
  const [x, y] = await Promise.all([invoke<string>("path|normalize", { path: a }), invoke<string>("path|normalize", { path: b })]);
  return x === y;
}

/** Copies the database, with every committed change, to the target and checks the copy. */
export async function createBackup(target: string): Promise<void> {
  const live = await databaseFilePath();
  if (await sameFile(live, target)) throw new BackupError("a backup cannot replace the database itself");
  await whileDataLayerHeld(async (db) => {
    await checkpoint(db);
    await copyFile(live, target);
    const [source, copy] = await Promise.all([stat(live), stat(target)]);
    if (copy.size !== source.size) throw new BackupError(`the copy holds ${copy.size} of ${source.size} bytes`);
    if (!(await hasSqliteHeader(target))) throw new BackupError("the copy is not a SQLite database");
  });
}

// Puts a file in place of the (closed) database: copied beside it first, then
// renamed over it, so the live name never holds half a file; the old log and
// shared-memory files go first, so that no stale log replays onto the new file.
async function installFile(source: string, live: string): Promise<void> {
  const part = `${live}.part`;
  await copyFile(source, part);
  for (const extra of [`${live}-wal`, `${live}-shm`]) if (await exists(extra)) await remove(extra);
  await rename(part, live);
}

async function checkRestored(db: HeldDb): Promise<void> {
  const check = await db.select<{ quick_check: string }>("PRAGMA quick_check");
  if (check.length !== 1 || check[0].quick_check !== "ok") throw new BackupError("the restored database is damaged");
  const tables = await db.select<{ name: string }>(
    "SELECT name FROM sqlite_master WHERE type = 'table' AND name IN ('schema_migrations', 'users')",
  );
  if (tables.length !== 2) throw new BackupError("the file is not a database of this application");
  // Opening runs the migrations, which make both tables in any SQLite file; a
  // backup of this application always holds the account that made it.
  const accounts = await db.select<{ n: number }>("SELECT COUNT(*) AS n FROM users");
  if (Number(accounts[0]?.n) < 1) throw new BackupError("the file is not a database of this application");
}

/**
 * Replaces the database with the chosen file. The current file is kept as
 * "quorvane.db.bak"; any failure puts it back and is thrown.
 */
export async function restoreBackup(source: string): Promise<void> {
  const live = await databaseFilePath();
  if (await sameFile(live, source)) throw new BackupError("the database cannot be restored from itself");
  if (!(await hasSqliteHeader(source))) throw new BackupError("the file is not a SQLite database");
  const kept = `${live}.bak`;
  await whileDataLayerHeld(async (db) => {
    await checkpoint(db);
    await copyFile(live, kept);
    await db.close();
    try {
      await installFile(source, live);
      await db.open();
      await checkRestored(db);
    } catch (error) {
      try {
        await db.close();
        await installFile(kept, live);
        await db.open();
      } catch (rollbackError) {
        throw new BackupError(`restore failed (${String(error)}) and the previous database could not be put back: ${String(rollbackError)}`);
      }
      throw error;
    }
  });
}
