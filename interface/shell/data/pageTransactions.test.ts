// A transaction belongs to the page that began it: when that page goes, the
// host undoes it, and another page's writes are neither part of it nor lost with it.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterEach, describe, expect, it } from "vitest";
import type { HostClient } from "../host";
import { startHeadlessHost, type HeadlessHost } from "../testing/headlessHost";
import { DB_URL } from "./db";
import { errorText } from "../notices/errorText";

const homes: string[] = [];
const hosts: HeadlessHost[] = [];
afterEach(async () => {
  for (const host of hosts.splice(0)) await host.stop();
  for (const home of homes.splice(0)) rmSync(home, { recursive: true, force: true });
});

async function start(home: string): Promise<HeadlessHost> {
  const host = await startHeadlessHost({ install: false, home });
  hosts.push(host);
  await host.client.invoke("sql|load", { db: DB_URL });
  return host;
}

const run = (page: HostClient, query: string, values: unknown[] = []) =>
  page.invoke<{ rowsAffected: number }>("sql|execute", { db: DB_URL, query, values });
const rows = (page: HostClient, query: string) => page.invoke<Record<string, unknown>[]>("sql|select", { db: DB_URL, query, values: [] });

describe("page transactions", () => {
  it("keeps another page's acknowledged writes through kill -9 after the owner dropped mid-transaction", async () => {
    const home = mkdtempSync(join(tmpdir(), "quorvane-tx-"));
    homes.push(home);
    const first = await start(home);
    const owner = first.client;
    const other = first.connectPage();
    await run(owner, "CREATE TABLE acked (k TEXT PRIMARY KEY)");
    await run(owner, "BEGIN TRANSACTION");
    await run(owner, "INSERT INTO acked VALUES ('from the page that went')");
    owner.close(); // the socket drops with the transaction open

    for (const k of ["b-1", "b-2", "b-3"]) {
      expect(await run(other, "INSERT INTO acked VALUES (?)", [k])).toMatchObject({ rowsAffected: 1 });
    }
    await first.kill();

    const second = await start(home);
    expect(await rows(second.client, "SELECT k FROM acked ORDER BY k")).toEqual([{ k: "b-1" }, { k: "b-2" }, { k: "b-3" }]);
    expect(await rows(second.client, "PRAGMA integrity_check")).toEqual([{ integrity_check: "ok" }]);
  });

  it("answers another page's write only once the owner's transaction has ended, and keeps it when the owner rolls back", async () => {
    const home = mkdtempSync(join(tmpdir(), "quorvane-tx-"));
    homes.push(home);
    const host = await start(home);
    const owner = host.client;
    const other = host.connectPage();
    await run(owner, "CREATE TABLE acked (k TEXT PRIMARY KEY)");
    const order: string[] = [];
    await run(owner, "BEGIN TRANSACTION");
    await run(owner, "INSERT INTO acked VALUES ('undone')");
    const waiting = run(other, "INSERT INTO acked VALUES ('kept')").then(() => order.push("other write"));
    // The other page's write is queued behind this transaction; the owner's own statements go on.
    expect(await rows(owner, "SELECT k FROM acked")).toEqual([{ k: "undone" }]);
    await run(owner, "ROLLBACK").then(() => order.push("owner rollback"));
    await waiting;
    expect(order).toEqual(["owner rollback", "other write"]);
    expect(await rows(other, "SELECT k FROM acked")).toEqual([{ k: "kept" }]);
  });

  it("rolls back a transaction that stands idle past its bound, lets the other page go on, and tells the page that stalled", async () => {
    const home = mkdtempSync(join(tmpdir(), "quorvane-tx-"));
    homes.push(home);
    const host = await start(home);
    const stalled = host.client;
    const other = host.connectPage();
    await run(stalled, "CREATE TABLE acked (k TEXT PRIMARY KEY)");
    // Only this transaction has a short bound; it then sends nothing, as a frozen tab would.
    await stalled.invoke("sql|execute", { db: DB_URL, query: "BEGIN TRANSACTION; INSERT INTO acked VALUES ('undone');", values: [], idleLimitMs: 200 });
    expect(await run(other, "INSERT INTO acked VALUES ('kept')")).toMatchObject({ rowsAffected: 1 });
    expect(await rows(other, "SELECT 1 AS one")).toEqual([{ one: 1 }]);

    const late = await run(stalled, "INSERT INTO acked VALUES ('late')").catch((e: unknown) => e);
    expect(String(late)).toMatch(/rolled back because it stood idle too long/);
    expect(errorText(late, (key) => key)).toBe("common.transactionIdle");
    await expect(run(stalled, "ROLLBACK")).rejects.toThrow(/stood idle too long/);
    // Once its own transaction has ended, the page's statements run again.
    expect(await run(stalled, "INSERT INTO acked VALUES ('again')")).toMatchObject({ rowsAffected: 1 });
    expect(await rows(other, "SELECT k FROM acked ORDER BY k")).toEqual([{ k: "again" }, { k: "kept" }]);
  });
});
