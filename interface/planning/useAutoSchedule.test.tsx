// @vitest-environment jsdom
import { act, renderHook } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { AUTO_SCHEDULE_KEY, useAutoSchedule } from "./useAutoSchedule";

const user = vi.hoisted(() => ({ current: { id: "u1" } as { id: string } | null }));
const schedule = vi.hoisted(() => vi.fn());
vi.mock("../shell/auth", () => ({ useAuth: () => ({ user: user.current }) }));
vi.mock("./agents/autoSchedule", () => ({ autoScheduleNewOrder: schedule }));

afterEach(() => {
  localStorage.clear();
  schedule.mockReset();
  user.current = { id: "u1" };
});

describe("the auto-schedule switch and trigger", () => {
  it.each<[string | null, boolean]>([["1", true], ["0", false], [null, false], ["yes", false]])(
    "reads the stored flag %s as %s", (stored, enabled) => {
      if (stored !== null) localStorage.setItem(AUTO_SCHEDULE_KEY, stored);
      expect(renderHook(() => useAutoSchedule()).result.current.enabled).toBe(enabled);
    });

  it("toggling stores 1 or 0 and survives a new page", () => {
    const { result } = renderHook(() => useAutoSchedule());
    act(() => result.current.toggle(true));
    expect(result.current.enabled).toBe(true);
    expect(localStorage.getItem(AUTO_SCHEDULE_KEY)).toBe("1");
    expect(renderHook(() => useAutoSchedule()).result.current.enabled).toBe(true);
    act(() => result.current.toggle(false));
    expect(localStorage.getItem(AUTO_SCHEDULE_KEY)).toBe("0");
  });

  it("asks for the new order as the signed-in account", async () => {
    schedule.mockResolvedValue({ assignments: [{ jobId: "o1", printerId: "p1" }], message: "Assigned to P" });
    const { result } = renderHook(() => useAutoSchedule());
    expect(await result.current.triggerAutoSchedule("o1")).toMatchObject({ message: "Assigned to P" });
    expect(schedule).toHaveBeenCalledWith({ type: "new_order", orderId: "o1" }, "u1");
  });

  it.each<[string, () => void]>([
    ["a thrown error", () => schedule.mockRejectedValue(new Error("database gone"))],
    ["nobody signed in", () => (user.current = null)],
  ])("answers without assignments on %s", async (_label, arrange) => {
    arrange();
    const { result } = renderHook(() => useAutoSchedule());
    expect(await result.current.triggerAutoSchedule("o1")).toEqual({ assignments: [], message: "Auto-schedule failed" });
  });
});
