// The monitor overview's data: a poll pass for the account and every read of
// the overview, each falling back to empty on its own error, reloaded on a timer.
import { useCallback, useEffect, useState } from "react";
import { getAutoPrintViews, type AutoPrintView } from "../../planning/autoPrint";
import { getAllPrinterStatuses, isPollPassRunning, pollMonitoredPrinters, pollPassSettled, type PrinterLiveStatus } from "../printerMonitor";
import { jobsWithoutModel, listMonitorConfigs, monitorPrinterNames, openAlerts, printsToday, type MonitorConfig, type OpenAlert } from "../monitor/monitorQueries";

export interface MonitorData {
  statuses: PrinterLiveStatus[];
  printers: { id: string; name: string }[];
  configs: MonitorConfig[];
  alerts: OpenAlert[];
  jobsWithoutModel: number;
  autoPrint: Map<string, AutoPrintView>;
  printsToday: Map<string, number>;
  loading: boolean;
}

const EMPTY: MonitorData = { statuses: [], printers: [], configs: [], alerts: [], jobsWithoutModel: 0, autoPrint: new Map(), printsToday: new Map(), loading: true };
const orEmpty = <T,>(work: Promise<T>, empty: T): Promise<T> => work.catch((error) => (console.error("[PrinterMonitor] load error:", error), empty));

/** This pass's records; when another pass (the shell's) is running, the records it leaves. */
async function livePass(userId: string): Promise<PrinterLiveStatus[] | null> {
  if (!isPollPassRunning()) return pollMonitoredPrinters(userId);
  await pollPassSettled();
  return null;
}

export function useMonitorData(userId: string, everyMs: number, paused: boolean): MonitorData & { reload(): void } {
  const [data, setData] = useState<MonitorData>(EMPTY);
  const reload = useCallback(async () => {
    const [statuses, printers, configs, alerts, noModel, today, autoPrint] = await Promise.all([
      orEmpty(livePass(userId), []),
      orEmpty(monitorPrinterNames(userId), []),
      orEmpty(listMonitorConfigs(userId), []),
      orEmpty(openAlerts(userId), []),
      orEmpty(jobsWithoutModel(userId), []),
      orEmpty(printsToday(userId), new Map<string, number>()),
      orEmpty(getAutoPrintViews(userId), new Map<string, AutoPrintView>()),
    ]);
    const mine = new Set(printers.map((p) => p.id));
    setData({
      statuses: statuses ?? getAllPrinterStatuses().filter((s) => mine.has(s.printerId)), printers, configs, alerts, jobsWithoutModel: noModel.length, autoPrint, printsToday: today, loading: false,
    });
  }, [userId]);
  useEffect(() => {
    if (paused) return;
    void reload();
    const timer = setInterval(() => void reload(), everyMs);
    return () => clearInterval(timer);
  }, [reload, everyMs, paused]);
  return { ...data, reload: () => void reload() };
}
