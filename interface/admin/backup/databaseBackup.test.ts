import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createHash } from "node:crypto";
import { mkdirSync, readdirSync, readFileSync, statSync, truncateSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import Database from "better-sqlite3";
import { startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { DB_URL, execute, query } from "../../shell/data/db";
import { sqlFacility } from "../../shell/data/hostSql";
import { ensureNotesTable } from "../../shell/drawer/notes";
import { backupFileName, createBackup, datedBackupPath, describeFailure, listBackups, restoreBackup } from "./databaseBackup";

const migrationsDir = resolve(dirname(fileURLToPath(import.meta.url)), "../../../migrations");

let host: HeadlessHost;
let folder: string;
beforeAll(async () => {
  host = await startHeadlessHost();
  folder = join(host.appData, "backups");
  mkdirSync(folder, { recursive: true });
  await insertUser("backup-admin", "admin");
}, 30_000);
afterAll(async () => host?.stop());

/** A note (a table the interface makes itself, which backups carry) labelled `label`, as the first account's. */
async function addNote(label: string): Promise<void> {
  await ensureNotesTable();
  const [owner] = await query<{ id: string }>("SELECT id FROM users ORDER BY id LIMIT 1");
  await execute("INSERT INTO notes (id, user_id, title) VALUES (?, ?, ?)", [`note-${label}`, owner.id, label]);
}
const notesLabelled = (label: string) => query("SELECT COUNT(*) AS n FROM notes WHERE title = ?", [label]);

const readBackup = <T>(path: string, sql: string): T[] => {
  const db = new Database(path, { readonly: true, fileMustExist: true });
  try {
    return db.prepare(sql).all() as T[];
  } finally {
    db.close();
  }
};

/** A database as an older version left it: the first `count` migrations, with their bookkeeping. */
function olderDatabase(path: string, count: number, username: string) {
  const files = readdirSync(migrationsDir).filter((f) => /^\d{4}_.*\.sql$/.test(f)).sort().slice(0, count);
  const db = new Database(path);
  try {
    // Word for word as the host's migrator writes it: a restore compares every schema text exactly.
    db.exec(`CREATE TABLE IF NOT EXISTS schema_migrations (
    version BIGINT PRIMARY KEY,
    description TEXT NOT NULL,
    installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP,
    success BOOLEAN NOT NULL,
    checksum BLOB NOT NULL,
    execution_time BIGINT NOT NULL
)`);
    for (const file of files) {
      const text = readFileSync(join(migrationsDir, file));
      db.exec(text.toString("utf8"));
      const [, number, description] = /^(\d+)_(.*)\.sql$/.exec(file)!;
      db.prepare("INSERT INTO schema_migrations (version, description, success, checksum, execution_time) VALUES (?, ?, 1, ?, 1)")
        .run(Number(number), description, createHash("sha384").update(text).digest());
    }
    db.prepare("INSERT INTO users (id, username, password_hash, display_name, role) VALUES ('old-1', ?, 'x', ?, 'admin')")
      .run(username, username);
  } finally {
    db.close();
  }
}

describe("backup", () => {
  it("names the file after the UTC date", () => {
    expect(backupFileName(new Date("2026-03-01T23:30:00-02:00"))).toBe("quorvane_backup_2026-03-02.db");
  });

  it("holds a change issued just before it, with no log beside the copy", async () => {
    await ensureNotesTable();
    const [owner] = await query<{ id: string }>("SELECT id FROM users ORDER BY id LIMIT 1");
    const target = join(folder, "just-before.db");
    // Sent straight to the host, so that it is on the wire before the backup: `execute` itself
    // first waits for transactions of this page, which lets the backup's call go out ahead of it.
    const write = sqlFacility.execute(DB_URL, "INSERT INTO notes (id, user_id, title) VALUES ('note-last', ?, 'last change')", [owner.id]);
    await createBackup(target);
    await write;
    expect(readBackup<{ title: string }>(target, "SELECT title FROM notes")).toEqual([{ title: "last change" }]);
    expect(readBackup<{ username: string }>(target, "SELECT username FROM users")).toContainEqual({ username: "backup-admin" });
    expect(readFileSync(target).subarray(0, 16).toString("latin1")).toBe("SQLite format 3\u0000");
  });

  it("refuses to copy the database onto itself", async () => {
    await expect(createBackup(join(host.appData, "quorvane.db"))).rejects.toThrow(/not allowed|cannot replace the database/);
    expect(await query("SELECT COUNT(*) AS n FROM users")).toEqual([{ n: 1 }]);
  });

  it("names backups in the backups folder with the date, one file each for two pages at once, and lists them newest first", async () => {
    const now = new Date("2026-05-04T10:00:00Z");
    const dated = await datedBackupPath(now);
    expect(dated).toBe(join(folder, "quorvane_backup_2026-05-04.db"));
    // Two pages press the button at the same moment.
    const other = host.connectPage();
    const [mine, theirs] = await Promise.all([
      createBackup(dated, { fresh: true }),
      other.invoke<{ path: string }>("sql|backup", { db: DB_URL, path: dated, fresh: true }),
    ]);
    const first = join(folder, "quorvane_backup_2026-05-04.db");
    const second = join(folder, "quorvane_backup_2026-05-04_2.db");
    expect([mine.path, theirs.path].sort()).toEqual([first, second]);
    for (const path of [first, second]) {
      expect(readBackup<{ username: string }>(path, "SELECT username FROM users")).toContainEqual({ username: "backup-admin" });
    }
    const third = await createBackup(dated, { fresh: true });
    expect(third.path).toBe(join(folder, "quorvane_backup_2026-05-04_3.db"));
    const listed = (await listBackups()).map((b) => b.name);
    expect(listed.indexOf("quorvane_backup_2026-05-04_3.db")).toBeLessThan(listed.indexOf("quorvane_backup_2026-05-04.db"));
    expect((await listBackups()).find((b) => b.path === first)?.bytes).toBe(statSync(first).size);
  });
});

describe("restore", () => {
  it("upgrades a backup of an older version by the pending migrations", async () => {
    const older = join(folder, "older.db");
    olderDatabase(older, 5, "old-admin");
    const done = await restoreBackup(older);
    expect(await query("SELECT username FROM users")).toEqual([{ username: "old-admin" }]);
    const versions = await query<{ version: number }>("SELECT version FROM schema_migrations ORDER BY version");
    expect(versions.map((v) => v.version)).toEqual([1, 2, 3, 4, 5, 6, 7]);
    // The database it replaced is kept in the backups folder.
    expect(readBackup<{ username: string }>(done.previous, "SELECT username FROM users")).toContainEqual({ username: "backup-admin" });
  });

  it("brings back a backup taken earlier, dropping what came after it", async () => {
    const snapshot = join(folder, "snapshot.db");
    await createBackup(snapshot);
    await insertUser("later-user", "viewer");
    await restoreBackup(snapshot);
    expect(await query("SELECT username FROM users ORDER BY username")).toEqual([{ username: "old-admin" }]);
  });

  const foreign = (path: string) => {
    const db = new Database(path);
    db.exec("CREATE TABLE recipes (name TEXT); INSERT INTO recipes VALUES ('bread')");
    db.close();
  };
  const truncated = async (path: string) => {
    await createBackup(path);
    truncateSync(path, Math.floor(statSync(path).size / 3));
  };
  it.each([
    { name: "a text file", make: async (p: string) => writeFileSync(p, "id;name\n1;not a database\n"), error: /not a SQLite database/ },
    { name: "an empty file", make: async (p: string) => writeFileSync(p, ""), error: /not a SQLite database/ },
    { name: "a foreign SQLite file", make: async (p: string) => foreign(p), error: /not a backup of this application/ },
    { name: "a truncated backup", make: truncated, error: /damaged/ },
  ])("refuses $name and keeps the data usable", async ({ name, make, error }) => {
    const path = join(folder, `${name.replace(/\W+/g, "-")}.db`);
    await make(path);
    const before = await query("SELECT id, username FROM users ORDER BY id");
    await expect(restoreBackup(path)).rejects.toThrow(error);
    expect(await query("SELECT id, username FROM users ORDER BY id")).toEqual(before);
    await addNote(`after ${name}`);
    expect(await notesLabelled(`after ${name}`)).toEqual([{ n: 1 }]);
    expect(await query("SELECT COUNT(*) AS n FROM sqlite_master WHERE name = 'recipes'")).toEqual([{ n: 0 }]);
  });
});

describe("what the user is told", () => {
  it.each([
    ["not enough free space: 5242880 bytes are needed in /d and 10 are free", "settings.notEnoughSpace", { size: "5.0 MB" }],
    ["the file holds trigger \"make_admin\", which this application does not make", "settings.backupRefused.stranger", { object: "make_admin" }],
    ["the file is not a SQLite database", "settings.backupRefused.notSqlite", undefined],
    ["the file is not a backup of this application: it has no record of this application's migrations", "settings.backupRefused.foreign", undefined],
    ["the file is damaged: database disk image is malformed", "settings.backupRefused.damaged", undefined],
    ["the file is not a regular file: /home/u/pipe.db", "settings.backupRefused.notRegular", undefined],
    ["the file's schema version 7 is not this build's: its migration 7 differs from this application's", "settings.backupRefused.otherBuild", { version: "7" }],
    ["the file's table \"sqlite_stat1\" differs from the one SQLite makes", "settings.backupRefused.changed", { object: "sqlite_stat1" }],
    ["while executing migration 8: error returned from database: (code: 13) the table \"audit_log\" has no row numbers left: its AUTOINCREMENT counter is at its largest value", "settings.backupRefused.counterUsedUp", { table: "audit_log" }],
    ["Input/output error", "settings.restoreFailed", undefined],
  ])("%s", (host, key, values) => {
    expect(describeFailure(new Error(host), "restore")).toEqual({ key, values });
  });
});
