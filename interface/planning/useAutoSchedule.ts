// The device's auto-schedule switch, and the call the production-orders page
// makes for a new order while it is on.
import { useCallback, useState } from "react";
import { useAuth } from "../shell/auth";
import type { QuickAssignResult } from "./schedulingTypes";
import { autoScheduleNewOrder } from "./agents/autoSchedule";

export const AUTO_SCHEDULE_KEY = "quorvane_auto_schedule";

function readFlag(): boolean {
  try {
    return globalThis.localStorage?.getItem(AUTO_SCHEDULE_KEY) === "1";
  } catch {
    return false;
  }
}

export interface AutoScheduleApi {
  enabled: boolean;
  toggle(enabled: boolean): void;
  /** Never throws: a failure is an answer without assignments. */
  triggerAutoSchedule(orderId: string): Promise<QuickAssignResult>;
}

export function useAutoSchedule(): AutoScheduleApi {
  const { user } = useAuth();
  const [enabled, setEnabled] = useState(readFlag);
  const userId = user?.id ?? null;

  const toggle = useCallback((flag: boolean) => {
    try {
      globalThis.localStorage?.setItem(AUTO_SCHEDULE_KEY, flag ? "1" : "0");
    } catch {
      // Storage refused: the switch still holds for this page.
    }
    setEnabled(flag);
  }, []);

  const triggerAutoSchedule = useCallback(
    async (orderId: string): Promise<QuickAssignResult> => {
      try {
        if (!userId) throw new Error("Not signed in");
        return await autoScheduleNewOrder({ type: "new_order", orderId }, userId);
      } catch {
        return { assignments: [], message: "Auto-schedule failed" };
      }
    },
    [userId],
  );

  return { enabled, toggle, triggerAutoSchedule };
}
