import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHeadlessHost, type HeadlessHost } from "../testing/headlessHost";
import { execute, query, queryPaginated, transaction, whileDataLayerHeld } from "./db";

let host: HeadlessHost;
beforeAll(async () => {
  host = await startHeadlessHost();
  await execute("CREATE TABLE t_numbers (n INTEGER NOT NULL, label TEXT UNIQUE)");
  const values = Array.from({ length: 120 }, (_, i) => `(${i + 1}, 'n${i + 1}')`).join(", ");
  await execute(`INSERT INTO t_numbers (n, label) VALUES ${values}`);
});
afterAll(async () => host?.stop());

describe("queryPaginated", () => {
  // 120 rows, newest (largest n) first, 50 a page: page 3 holds n = 20 .. 1.
  const sql = "SELECT n, label FROM t_numbers ORDER BY n DESC";

  it("returns the last partial page with the total, in the statement's order", async () => {
    const page = await queryPaginated(sql, [], 3);
    expect(page.total).toBe(120);
    expect(page.rows.map((r) => r.n)).toEqual(Array.from({ length: 20 }, (_, i) => 20 - i));
    expect(Object.keys(page.rows[0]).sort()).toEqual(["label", "n"]);
  });

  it("gives a page beyond the end no rows and the total from the count", async () => {
    expect(await queryPaginated(sql, [], 4)).toEqual({ rows: [], total: 120 });
  });

  it("gives an empty result rows [] and total 0", async () => {
    expect(await queryPaginated("SELECT n FROM t_numbers WHERE n > ?", [1000])).toEqual({ rows: [], total: 0 });
  });

  it("binds the caller's parameters before its own", async () => {
    const page = await queryPaginated("SELECT n FROM t_numbers WHERE n <= ? ORDER BY n", [7], 2, 5);
    expect(page).toEqual({ rows: [{ n: 6 }, { n: 7 }], total: 7 });
  });
});

describe("transaction", () => {
  it("undoes the earlier statements and throws the failing statement's own error", async () => {
    const before = await query("SELECT COUNT(*) AS c FROM t_numbers");
    const error = await transaction([
      { sql: "INSERT INTO t_numbers (n, label) VALUES (?, ?)", params: [500, "tx-a"] },
      { sql: "INSERT INTO t_numbers (n, label) VALUES (?, ?)", params: [501, "n1"] }, // UNIQUE clash
      { sql: "INSERT INTO t_numbers (n, label) VALUES (?, ?)", params: [502, "tx-c"] },
    ]).catch((e: unknown) => e);
    expect(String((error as Error).message ?? error)).toMatch(/UNIQUE/);
    expect(String((error as Error).message ?? error)).not.toMatch(/rollback|no transaction/i);
    expect(await query("SELECT COUNT(*) AS c FROM t_numbers")).toEqual(before);
    expect(await query("SELECT n FROM t_numbers WHERE n >= 500")).toEqual([]);
  });

  it("returns every statement's result in order when all succeed", async () => {
    const results = await transaction([
      { sql: "INSERT INTO t_numbers (n, label) VALUES (?, ?)", params: [600, "ok-1"] },
      { sql: "UPDATE t_numbers SET n = n WHERE n >= ?", params: [600] },
    ]);
    expect(results.map((r) => r.rowsAffected)).toEqual([1, 1]);
    await execute("DELETE FROM t_numbers WHERE n >= 600");
  });

  it("keeps another caller's statement out of an open transaction that then fails", async () => {
    const failing = transaction([
      { sql: "INSERT INTO t_numbers (n, label) VALUES (?, ?)", params: [700, "tx-1"] },
      { sql: "INSERT INTO t_numbers (n, label) VALUES (?, ?)", params: [701, "tx-2"] },
      { sql: "INSERT INTO t_numbers (n, label) VALUES (?, ?)", params: [702, "n2"] }, // fails
    ]);
    // Issued once BEGIN has gone out, while the transaction is open: it must wait, then run on its own.
    await new Promise((r) => setImmediate(r));
    const outsider = execute("INSERT INTO t_numbers (n, label) VALUES (?, ?)", [703, "outsider"]);
    const outcome = await Promise.allSettled([failing, outsider]);
    expect(outcome.map((o) => o.status)).toEqual(["rejected", "fulfilled"]);
    expect(await query("SELECT n FROM t_numbers WHERE n >= 700 ORDER BY n")).toEqual([{ n: 703 }]);
  });

  it("reports each statement as it is done, and none past a failure", async () => {
    const heard: [number, number][] = [];
    await transaction(
      [
        { sql: "INSERT INTO t_numbers (n, label) VALUES (?, ?)", params: [900, "cb-1"] },
        { sql: "UPDATE t_numbers SET n = n WHERE n >= ?", params: [900] },
      ],
      (index, result) => heard.push([index, result.rowsAffected]),
    );
    expect(heard).toEqual([[0, 1], [1, 1]]);
    heard.length = 0;
    await transaction(
      [
        { sql: "INSERT INTO t_numbers (n, label) VALUES (?, ?)", params: [901, "cb-2"] },
        { sql: "INSERT INTO t_numbers (n, label) VALUES (?, ?)", params: [902, "cb-1"] }, // UNIQUE clash
      ],
      (index, result) => heard.push([index, result.rowsAffected]),
    ).catch(() => undefined);
    expect(heard).toEqual([[0, 1]]);
    expect(await query("SELECT n FROM t_numbers WHERE n >= 900 ORDER BY n")).toEqual([{ n: 900 }]);
    await execute("DELETE FROM t_numbers WHERE n >= 900");
  });

  it("runs two transactions one after the other, each whole", async () => {
    const a = transaction([{ sql: "INSERT INTO t_numbers (n, label) VALUES (801, 'a')" }]);
    const b = transaction([{ sql: "INSERT INTO t_numbers (n, label) VALUES (802, 'b')" }]);
    await Promise.all([a, b]);
    expect(await query("SELECT n FROM t_numbers WHERE n > 800 ORDER BY n")).toEqual([{ n: 801 }, { n: 802 }]);
  });
});

describe("whileDataLayerHeld", () => {
  it("makes other callers wait until the action ends, then runs them", async () => {
    const seen: string[] = [];
    let finish!: () => void;
    const gate = new Promise<void>((r) => (finish = r));
    const held = whileDataLayerHeld(async (db) => {
      await db.execute("INSERT INTO t_numbers (n, label) VALUES (901, 'held')");
      seen.push("held wrote");
      await gate;
      // Nothing of the others has run while the action holds the layer.
      const others = await db.select("SELECT COUNT(*) AS c FROM t_numbers WHERE n IN (902, 903)");
      seen.push(`others during hold: ${others[0].c}`);
      return "done";
    });
    await new Promise((r) => setImmediate(r));
    const write = execute("INSERT INTO t_numbers (n, label) VALUES (902, 'after-1')").then(() => seen.push("write"));
    const tx = transaction([{ sql: "INSERT INTO t_numbers (n, label) VALUES (903, 'after-2')" }]).then(() => seen.push("tx"));
    await new Promise((r) => setTimeout(r, 50));
    finish();
    expect(await held).toBe("done");
    await Promise.all([write, tx]);
    expect(seen.slice(0, 2)).toEqual(["held wrote", "others during hold: 0"]);
    expect(seen.slice(2).sort()).toEqual(["tx", "write"]);
  });

  it("releases the layer when the action fails", async () => {
    await expect(whileDataLayerHeld(async () => Promise.reject(new Error("copy failed")))).rejects.toThrow("copy failed");
    expect(await query("SELECT COUNT(*) AS c FROM t_numbers WHERE n = 901")).toEqual([{ c: 1 }]);
  });
});
