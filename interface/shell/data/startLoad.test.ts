// @vitest-environment jsdom
// The database load that the start page sends as it is read, on the socket the client takes over.
import { afterEach, describe, expect, it, vi } from "vitest";
import { setHostClient } from "../host";
import type { WebSocketLike } from "../host/transport";
import { sqlFacility } from "./hostSql";
import { getDb, resetDbForTests } from "./db";

afterEach(() => {
  vi.restoreAllMocks();
  resetDbForTests();
  setHostClient(null);
  window.__quorvaneStartSocket = undefined;
  window.__quorvaneStartLoad = undefined;
});

/** A socket as the start page leaves it: opening (0), open (1) or closed (3). */
function startSocket(readyState: number): WebSocketLike {
  return { readyState, send: () => {}, close: () => {}, addEventListener: () => {} };
}

describe("the start page's database load", () => {
  it("is the opening's load when its socket is taken over: no second load, the pragma behind it", async () => {
    window.__quorvaneStartSocket = startSocket(1);
    window.__quorvaneStartLoad = Promise.resolve({ id: "start-load", ok: "sqlite:quorvane.db" });
    const load = vi.spyOn(sqlFacility, "load");
    const exec = vi.spyOn(sqlFacility, "execute").mockResolvedValue({ rowsAffected: 0, lastInsertId: 0 });
    expect((await getDb()).url).toBe("sqlite:quorvane.db");
    expect(load).not.toHaveBeenCalled();
    expect(exec.mock.calls).toEqual([["sqlite:quorvane.db", "PRAGMA foreign_keys = ON", []]]);
  });

  it("fails the opening with its own text, and the next opening loads again", async () => {
    window.__quorvaneStartSocket = startSocket(1);
    window.__quorvaneStartLoad = Promise.resolve({ id: "start-load", err: "migration 7 failed" });
    const load = vi.spyOn(sqlFacility, "load").mockResolvedValue(null);
    vi.spyOn(sqlFacility, "execute").mockResolvedValue({ rowsAffected: 0, lastInsertId: 0 });
    await expect(getDb()).rejects.toThrow("migration 7 failed");
    expect((await getDb()).url).toBe("sqlite:quorvane.db");
    expect(load).toHaveBeenCalledTimes(1);
  });

  it("is nobody's when its socket had closed: the opening loads on a socket of its own", async () => {
    window.__quorvaneStartSocket = startSocket(3);
    window.__quorvaneStartLoad = Promise.resolve({ id: "start-load", err: "bridge connection closed" });
    const load = vi.spyOn(sqlFacility, "load").mockResolvedValue(null);
    vi.spyOn(sqlFacility, "execute").mockResolvedValue({ rowsAffected: 0, lastInsertId: 0 });
    vi.stubGlobal("WebSocket", class {
      readyState = 0;
      send() {}
      close() {}
      addEventListener() {}
    });
    expect((await getDb()).url).toBe("sqlite:quorvane.db");
    expect(load).toHaveBeenCalledTimes(1);
    vi.unstubAllGlobals();
  });
});
