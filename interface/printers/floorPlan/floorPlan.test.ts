// The floor plan's measures by hand-computed cases, and its rows in a real
// database: the newest plan, a broken layout, saving, and telemetry states.
import { afterAll, beforeAll, beforeEach, describe, expect, it } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { execute } from "../../shell/data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { insertEndpoint, insertPrinter } from "../testing/fleetFixture";
import { dropPosition, roomSide, zoomBy } from "./floorPlanGeometry";
import { createFloorPlan, loadFloorPlan, planPrinterStates, saveFloorPlan } from "./floorPlanStore";

describe("floor plan measures", () => {
  const room = { width: 10, height: 8 };
  const size = { width: 0.4, height: 0.4 };
  it.each([
    [{ x: 1.37, y: 2.1 }, { x: 1.5, y: 2 }],
    [{ x: 12, y: 3 }, { x: 9.6, y: 3 }],
    [{ x: -2, y: 9 }, { x: 0, y: 7.6 }],
    [{ x: 9.74, y: 0.24 }, { x: 9.5, y: 0 }],
  ])("a printer dropped at %j lands at %j", (pointer, at) => expect(dropPosition(pointer, size, room)).toEqual(at));
  it("zooms in steps of 0.1 between 30 % and 300 %", () => {
    let zoom = 1;
    for (let i = 0; i < 20; i += 1) zoom = zoomBy(zoom, -1);
    expect(zoom).toBe(0.3);
    for (let i = 0; i < 40; i += 1) zoom = zoomBy(zoom, 1);
    expect(zoom).toBe(3);
    expect(zoomBy(1, 1)).toBe(1.1);
  });
  it("keeps room sides within 3 and 50 m and refuses a non-number", () => {
    expect([roomSide(1), roomSide(12.5), roomSide(80)]).toEqual([3, 12.5, 50]);
    expect(() => roomSide(Number.NaN)).toThrow(/number/);
  });
});

describe.skipIf(!hostAvailable())(`floor plan rows (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let user: string;
  beforeAll(async () => {
    host = await startHeadlessHost();
  });
  afterAll(async () => host?.stop());
  beforeEach(async () => {
    user = await insertUser(`u${Math.random().toString(36).slice(2, 10)}`);
  });

  it("has no plan for a new account, saves one whole, and loads a broken layout as an empty plan of its size", async () => {
    expect(await loadFloorPlan(user)).toBeNull();
    const plan = await createFloorPlan(user, "Hala A", 12, 6);
    const placed = { ...plan, printers: [{ printer_id: "p1", label: "X1", x: 1.5, y: 2, rotation: 0, width: 0.4, height: 0.4 }] };
    await saveFloorPlan(user, placed);
    expect(await loadFloorPlan(user)).toEqual(placed);
    await execute("UPDATE floor_plan_config SET layout_json = '{broken' WHERE id = ?", [plan.id]);
    expect(await loadFloorPlan(user)).toEqual({ ...plan, printers: [], roomElements: [], zones: [] });
    const stranger = await insertUser(`o${Math.random().toString(36).slice(2, 10)}`);
    await expect(saveFloorPlan(stranger, placed)).rejects.toThrow(/not found/);
    expect(await loadFloorPlan(stranger)).toBeNull();
  });

  it("takes states from the newest telemetry sample of printers with an endpoint, and from the status otherwise", async () => {
    const polled = await insertPrinter(user, { name: "A polled" });
    await insertEndpoint(user, polled);
    const sample = (state: string, at: string, progress: number | null) =>
      execute("INSERT INTO printer_telemetry (id, printer_id, state, progress, job_name, polled_at) VALUES (?, ?, ?, ?, 'gear', ?)", [uuidv4(), polled, state, progress, at]);
    await sample("error", "2026-03-01 10:00:00", null);
    await sample("printing", "2026-03-01 10:00:10", 42);
    const paused = await insertPrinter(user, { name: "B paused" });
    await insertEndpoint(user, paused);
    await execute("INSERT INTO printer_telemetry (id, printer_id, state, polled_at) VALUES (?, ?, 'paused', '2026-03-01 10:00:00')", [uuidv4(), paused]);
    await insertPrinter(user, { name: "C busy", status: "busy" });
    await insertPrinter(user, { name: "D free" });
    expect((await planPrinterStates(user)).map((s) => [s.name, s.state, s.progress])).toEqual([
      ["A polled", "printing", 42], ["B paused", "idle", null], ["C busy", "printing", null], ["D free", "idle", null],
    ]);
  });
});
