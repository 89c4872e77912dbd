// Reads the groups the dashboard's widgets need: together on entry, then every
// minute while the page is not being edited; one group again on its retry.
import { useCallback, useEffect, useRef, useState } from "react";
import { presentGroups, readGroup, readGroups, REFRESH_MS, type GroupName, type GroupResult } from "./dashboardGroups";
import { readIndicators } from "./dashboardQueries";
import { readAlerts, readBusiness, readCharts, readLists } from "./dashboardReads";
import type { DashboardWidget } from "./layoutEngine";

export type GroupState = Partial<Record<GroupName, GroupResult<unknown> | "loading">>;

function readersFor(userId: string): Record<GroupName, () => Promise<unknown>> {
  return {
    indicators: () => readIndicators(userId),
    lists: () => readLists(userId),
    alerts: () => readAlerts(userId),
    charts: () => readCharts(userId),
    business: () => readBusiness(userId),
  };
}

export function useDashboardData(userId: string | null, widgets: DashboardWidget[], editing: boolean) {
  const [groups, setGroups] = useState<GroupState>({});
  const widgetsRef = useRef(widgets);
  widgetsRef.current = widgets;
  const present = presentGroups(widgets).join(",");

  const readAll = useCallback(async () => {
    if (!userId) return;
    const names = presentGroups(widgetsRef.current);
    setGroups((g) => ({ ...g, ...Object.fromEntries(names.filter((n) => !g[n]).map((n) => [n, "loading"])) }));
    const results = await readGroups(widgetsRef.current, readersFor(userId));
    setGroups(results);
  }, [userId]);

  const retry = useCallback(
    async (name: GroupName) => {
      if (!userId) return;
      setGroups((g) => ({ ...g, [name]: "loading" }));
      const result = await readGroup(readersFor(userId)[name]);
      setGroups((g) => ({ ...g, [name]: result }));
    },
    [userId],
  );

  useEffect(() => {
    if (!userId || editing) return;
    void readAll();
    const timer = setInterval(() => void readAll(), REFRESH_MS);
    return () => clearInterval(timer);
  }, [userId, editing, present, readAll]);

  return { groups, retry };
}
