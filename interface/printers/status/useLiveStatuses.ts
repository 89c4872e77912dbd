// The status service's live records, read again every few seconds, for every
// page that shows a printer's state: a printer has one state wherever it shows.
import { useEffect, useState } from "react";
import { getAllPrinterStatuses } from "../printerMonitor";
import type { LiveState, PrinterLiveStatus } from "./liveStatus";
import { STATUS_DOT, statusLook } from "../register/printerRules";

export const LIVE_STATUS_REFRESH_MS = 5_000;

export function useLiveStatuses(): Map<string, PrinterLiveStatus> {
  const [statuses, setStatuses] = useState<Map<string, PrinterLiveStatus>>(() => new Map(getAllPrinterStatuses().map((s) => [s.printerId, s])));
  useEffect(() => {
    const read = () => setStatuses(new Map(getAllPrinterStatuses().map((s) => [s.printerId, s])));
    read();
    const timer = setInterval(read, LIVE_STATUS_REFRESH_MS);
    return () => clearInterval(timer);
  }, []);
  return statuses;
}

const LIVE_DOT: Record<LiveState, string> = {
  idle: STATUS_DOT.free, printing: STATUS_DOT.busy, paused: STATUS_DOT.busy, error: STATUS_DOT.maintenance, offline: STATUS_DOT.maintenance, unknown: "#9e9e9e",
};

/**
 * What a printer's pill says: the live state when the status service knows it, else the
 * availability people set on the printer.
 */
export function shownPrinterState(availability: string, live: PrinterLiveStatus | undefined): { textKey: string; dot: string } {
  if (live && live.state !== "unknown") return { textKey: `cloudPrinters.fleet.${live.state}`, dot: LIVE_DOT[live.state] };
  const look = statusLook(availability);
  return { textKey: `printers.statusWord.${look}`, dot: STATUS_DOT[look] };
}
