import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { createHash } from "node:crypto";
import { mkdirSync, readdirSync, readFileSync, statSync, truncateSync, writeFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import Database from "better-sqlite3";
import { startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { execute, query } from "../../shell/data/db";
import { backupFileName, createBackup, hasSqliteHeader, restoreBackup } from "./databaseBackup";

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
    db.exec(`CREATE TABLE schema_migrations (version BIGINT PRIMARY KEY, description TEXT NOT NULL,
      installed_on TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP, success BOOLEAN NOT NULL, checksum BLOB NOT NULL,
      execution_time BIGINT NOT NULL)`);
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
    await execute("CREATE TABLE IF NOT EXISTS t_backup (label TEXT)");
    const target = join(folder, "just-before.db");
    const write = execute("INSERT INTO t_backup (label) VALUES ('last change')");
    await createBackup(target);
    await write;
    expect(readBackup<{ label: string }>(target, "SELECT label FROM t_backup")).toEqual([{ label: "last change" }]);
    expect(readBackup<{ username: string }>(target, "SELECT username FROM users")).toContainEqual({ username: "backup-admin" });
    expect(await hasSqliteHeader(target)).toBe(true);
  });

  it("refuses to copy the database onto itself", async () => {
    await expect(createBackup(join(host.appData, "quorvane.db"))).rejects.toThrow(/cannot replace the database/);
    expect(await query("SELECT COUNT(*) AS n FROM users")).toEqual([{ n: 1 }]);
  });
});

describe("restore", () => {
  it("upgrades a backup of an older version by the pending migrations", async () => {
    const older = join(folder, "older.db");
    olderDatabase(older, 5, "old-admin");
    await restoreBackup(older);
    expect(await query("SELECT username FROM users")).toEqual([{ username: "old-admin" }]);
    const versions = await query<{ version: number }>("SELECT version FROM schema_migrations ORDER BY version");
    expect(versions.map((v) => v.version)).toEqual([1, 2, 3, 4, 5, 6, 7]);
    expect(statSync(join(host.appData, "quorvane.db.bak")).size).toBeGreaterThan(0);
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
    { name: "a foreign SQLite file", make: async (p: string) => foreign(p), error: /not a database of this application/ },
    { name: "a truncated backup", make: truncated, error: /./ },
  ])("refuses $name and keeps the data usable", async ({ name, make, error }) => {
    const path = join(folder, `${name.replace(/\W+/g, "-")}.db`);
    await make(path);
    await execute("CREATE TABLE IF NOT EXISTS t_backup (label TEXT)");
    const before = await query("SELECT id, username FROM users ORDER BY id");
    await expect(restoreBackup(path)).rejects.toThrow(error);
    expect(await query("SELECT id, username FROM users ORDER BY id")).toEqual(before);
    await execute("INSERT INTO t_backup (label) VALUES (?)", [`after ${name}`]);
    expect(await query("SELECT COUNT(*) AS n FROM t_backup WHERE label = ?", [`after ${name}`])).toEqual([{ n: 1 }]);
    expect(await query("SELECT COUNT(*) AS n FROM sqlite_master WHERE name = 'recipes'")).toEqual([{ n: 0 }]);
  });
});
