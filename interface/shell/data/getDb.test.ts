import { afterEach, describe, expect, it, vi } from "vitest";
import { sqlFacility } from "./hostSql";
import { getDb, query, resetDbForTests } from "./db";

afterEach(() => {
  vi.restoreAllMocks();
  resetDbForTests();
});

describe("opening the database", () => {
  it("opens once for callers that arrive together, then runs the foreign-key pragma once", async () => {
    let finishLoad!: () => void;
    const load = vi.spyOn(sqlFacility, "load").mockReturnValue(new Promise((r) => (finishLoad = () => r(null))));
    const exec = vi.spyOn(sqlFacility, "execute").mockResolvedValue({ rowsAffected: 0, lastInsertId: 0 });
    const select = vi.spyOn(sqlFacility, "select").mockResolvedValue([{ one: 1 }]);
    const both = Promise.all([query("SELECT 1 AS one"), query("SELECT 1 AS one")]);
    await Promise.resolve();
    finishLoad();
    expect(await both).toEqual([[{ one: 1 }], [{ one: 1 }]]);
    expect(load).toHaveBeenCalledTimes(1);
    expect(load).toHaveBeenCalledWith("sqlite:quorvane.db");
    expect(exec.mock.calls).toEqual([["sqlite:quorvane.db", "PRAGMA foreign_keys = ON", []]]);
    expect(select).toHaveBeenCalledTimes(2);
  });

  it("sends the pragma right behind the load, before the load is answered", async () => {
    let finishLoad!: () => void;
    const sent: string[] = [];
    vi.spyOn(sqlFacility, "load").mockImplementation(() => {
      sent.push("load");
      return new Promise((r) => (finishLoad = () => r(null)));
    });
    vi.spyOn(sqlFacility, "execute").mockImplementation((_db, sql) => {
      sent.push(sql);
      return Promise.resolve({ rowsAffected: 0, lastInsertId: 0 });
    });
    const opened = getDb();
    await Promise.resolve();
    expect(sent).toEqual(["load", "PRAGMA foreign_keys = ON"]);
    let done = false;
    void opened.then(() => (done = true));
    await Promise.resolve();
    expect(done).toBe(false);
    finishLoad();
    expect((await opened).url).toBe("sqlite:quorvane.db");
  });

  it.each([
    ["the loading", "load", "migration 3 failed"],
    ["the pragma", "execute", "database is locked"],
  ] as const)("keeps no handle when %s fails, and tries again on the next call", async (_what, failing, text) => {
    const load = vi.spyOn(sqlFacility, "load").mockResolvedValue(null);
    const exec = vi.spyOn(sqlFacility, "execute").mockResolvedValue({ rowsAffected: 0, lastInsertId: 0 });
    (failing === "load" ? load : exec).mockRejectedValueOnce(new Error(text));
    await expect(getDb()).rejects.toThrow(text);
    const handle = await getDb();
    expect(handle.url).toBe("sqlite:quorvane.db");
    expect(load).toHaveBeenCalledTimes(2);
    expect(await getDb()).toBe(handle);
    expect(load).toHaveBeenCalledTimes(2);
  });
});
