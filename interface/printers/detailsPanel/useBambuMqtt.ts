// While the connections tab is shown: the reports the core pushes for the
// account's cloud-linked Bambu Lab printers become live status records.
import { useEffect } from "react";
import { query } from "../../shell/data/db";
import { listen, type UnlistenFn } from "../../shell/host";
import { applyPushedStatus } from "../printerMonitor";
import { disconnectRecord, recordOfBambuReport } from "./bambuReports";

export function bambuPrintersToHear(userId: string): Promise<string[]> {
  return query<{ printer_id: string }>(
    `SELECT DISTINCT printer_id FROM printer_endpoints
      WHERE user_id = ? AND enabled = 1 AND firmware = 'bambu' AND cloud_account_id IS NOT NULL ORDER BY printer_id`,
    [userId],
  ).then((rows) => rows.map((r) => r.printer_id));
}

/** `version` changes whenever the accounts change, so the list is read again. */
export function useBambuMqtt(userId: string, version: number): void {
  useEffect(() => {
    let live = true;
    const unlisten: UnlistenFn[] = [];
    const keep = (u: UnlistenFn): void => {
      if (live) unlisten.push(u);
      else void u();
    };
    bambuPrintersToHear(userId).then(
      (ids) => {
        for (const id of ids) {
          void listen<unknown>(`printer://bambu-status/${id}`, (payload) => {
            const record = recordOfBambuReport(id, typeof payload === "string" ? payload : JSON.stringify(payload));
            if (record) applyPushedStatus(id, record);
          }).then(keep, () => undefined);
          void listen<unknown>(`printer://bambu-disconnect/${id}`, () => applyPushedStatus(id, disconnectRecord(id))).then(keep, () => undefined);
        }
      },
      (error) => console.warn("[useBambuMqtt] printers could not be read:", error),
    );
    return () => {
      live = false;
      unlisten.forEach((u) => u());
    };
  }, [userId, version]);
}
