import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHeadlessHost, type HeadlessHost } from "../testing/headlessHost";
import { COUNT_AHEAD, afterOtherStatements, execute, query, queryPaginated, transaction, whileDataLayerHeld } from "./db";
import { orderBy, textColumn, type ListOrder, type ListSort } from "./listOrder";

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

  it("counts only where the page is full or past the end: a page that is not full is its own count", async () => {
    // A count that cannot run shows whether it was asked.
    const broken = { sql: "SELECT total FROM no_such_table", params: [] };
    expect(await queryPaginated(sql, [], 3, 50, broken)).toEqual({ rows: expect.any(Array), total: 120 });
    expect(await queryPaginated("SELECT n FROM t_numbers WHERE n > ?", [1000], 1, 50, broken)).toEqual({ rows: [], total: 0 });
    await expect(queryPaginated(sql, [], 1, 50, broken)).rejects.toThrow(/no_such_table/);
    await expect(queryPaginated(sql, [], 4, 50, broken)).rejects.toThrow(/no_such_table/);
  });

  it("leaves the count out once a newer read has superseded the page's", async () => {
    const broken = { sql: "SELECT total FROM no_such_table", params: [] };
    const superseded = new AbortController();
    superseded.abort(new Error("a newer read"));
    // the count would fail: a read that never sends it rejects with the signal's reason
    await expect(queryPaginated(sql, [], 1, 50, broken, superseded.signal)).rejects.toThrow("a newer read");
    // a page that is its own count still answers, and a live read counts
    expect((await queryPaginated(sql, [], 3, 50, broken, superseded.signal)).total).toBe(120);
    expect((await queryPaginated(sql, [], 1, 50, undefined, new AbortController().signal)).total).toBe(120);
  });

  it("binds the caller's parameters before its own", async () => {
    const page = await queryPaginated("SELECT n FROM t_numbers WHERE n <= ? ORDER BY n", [7], 2, 5);
    expect(page).toEqual({ rows: [{ n: 6 }, { n: 7 }], total: 7 });
  });
});

describe("queryPaginated with a count that stops past the page", () => {
  const matching = (below: number) => ({ matching: "SELECT 1 FROM t_numbers WHERE n <= ?", params: [below] });
  it.each([
    // 120 rows: far under the limit the count is exact; the limit grows with the page
    [1, 10, 120, { total: 120, more: false }],
    [2, 10, 20, { total: 20, more: false }],
  ])("page %i of %i-row pages over %i rows", async (page, size, below, expected) => {
    const result = await queryPaginated("SELECT n FROM t_numbers WHERE n <= ? ORDER BY n", [below], page, size, matching(below));
    expect({ total: result.total, more: result.more }).toEqual(expected);
  });

  it("stops at the page's end plus the look-ahead and says there are more", async () => {
    await execute(`WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ${2 * COUNT_AHEAD})
      INSERT INTO t_numbers (n, label) SELECT 1000 + i, 'many' || i FROM k`);
    try {
      const first = await queryPaginated("SELECT n FROM t_numbers ORDER BY n", [], 1, 50, matching(1e9));
      expect([first.rows.length, first.total, first.more]).toEqual([50, 50 + COUNT_AHEAD, true]);
      // 120 + 2 * COUNT_AHEAD rows in all: page 21 starts at the 1001st and still sees more; the last page counts them all
      const later = await queryPaginated("SELECT n FROM t_numbers ORDER BY n", [], 21, 50, matching(1e9));
      expect([later.rows[0].n, later.total, later.more]).toEqual([1000 + 1000 - 120 + 1, 1000 + 50 + COUNT_AHEAD, true]);
      const last = await queryPaginated("SELECT n FROM t_numbers ORDER BY n", [], 43, 50, matching(1e9));
      expect([last.rows.length, last.total, last.more]).toEqual([20, 120 + 2 * COUNT_AHEAD, false]);
    } finally {
      await execute("DELETE FROM t_numbers WHERE n > 1000");
    }
  });
});

describe("orderBy", () => {
  // The whole list in the chosen order, read page by page: the pages join up, missing values come last
  // both ways, text follows the language's alphabet without case (ł after l, ś after s in Polish; ś
  // beside s elsewhere) and ties keep the unsorted order.
  const order: ListOrder = { columns: { name: textColumn("name"), qty: "qty" }, unsorted: "id DESC" };
  beforeAll(async () => {
    await execute("CREATE TABLE t_sorted (id INTEGER PRIMARY KEY, name TEXT, qty REAL)");
    await execute(`INSERT INTO t_sorted (id, name, qty) VALUES (1, 'łódź', 2), (2, 'Zebra', NULL), (3, NULL, 10),
      (4, 'ÄRGER', 2), (5, 'Łódź', 3), (6, 'apfel', -1), (7, 'Śliwka', 2.5), (8, 'sok', NULL)`);
  });
  const ids = async (sort: ListSort | null) => {
    const pages = [];
    for (let page = 1; page <= 3; page++) pages.push(...(await queryPaginated<{ id: number }>(`SELECT id FROM t_sorted${orderBy(order, sort)}`, [], page, 3)).rows);
    return pages.map((r) => r.id);
  };
  it.each<[ListSort | null, number[]]>([
    [null, [8, 7, 6, 5, 4, 3, 2, 1]],
    [{ key: "qty", direction: "asc" }, [6, 4, 1, 7, 5, 3, 8, 2]],
    [{ key: "qty", direction: "desc" }, [3, 5, 7, 4, 1, 6, 8, 2]],
    [{ key: "name", direction: "asc", language: "pl" }, [6, 4, 5, 1, 8, 7, 2, 3]],
    [{ key: "name", direction: "desc", language: "pl" }, [2, 7, 8, 5, 1, 4, 6, 3]],
    [{ key: "name", direction: "asc", language: "de" }, [6, 4, 5, 1, 7, 8, 2, 3]],
    [{ key: "name", direction: "desc", language: "de" }, [2, 8, 7, 5, 1, 4, 6, 3]],
    [{ key: "name", direction: "asc", language: "en" }, [6, 4, 5, 1, 7, 8, 2, 3]],
    // without a language, or with one the interface does not have, its default language's order
    [{ key: "name", direction: "asc" }, [6, 4, 5, 1, 8, 7, 2, 3]],
    [{ key: "name", direction: "asc", language: "de DESC; DROP TABLE t_sorted" }, [6, 4, 5, 1, 8, 7, 2, 3]],
    // a key the list cannot sort by, even one that looks like SQL, gives the unsorted order
    [{ key: "id; DROP TABLE t_sorted", direction: "asc" }, [8, 7, 6, 5, 4, 3, 2, 1]],
    [{ key: "toString", direction: "asc" }, [8, 7, 6, 5, 4, 3, 2, 1]],
  ])("sorted by %j", async (sort, expected) => {
    expect(await ids(sort)).toEqual(expected);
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

describe("afterOtherStatements", () => {
  it("lets a page's statements that follow one another's answers all go before the background goes on", async () => {
    const order: string[] = [];
    // a page of rows, their count, then a figure: each sent once the one before is answered
    const page = (async () => {
      for (const n of [1, 2, 3]) {
        await query("SELECT n FROM t_numbers WHERE n = ?", [n]);
        order.push(`page ${n}`);
      }
    })();
    await afterOtherStatements();
    order.push("background");
    await page;
    expect(order).toEqual(["page 1", "page 2", "page 3", "background"]);
  });

  it("goes on at the latest after its bound while a page reads without pause", async () => {
    let reading = true;
    const page = (async () => {
      while (reading) await query("SELECT 1");
    })();
    await afterOtherStatements(50);
    reading = false;
    await page;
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
