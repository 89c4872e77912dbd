// The AutoPrint log: events of the account's printers by printer, event and day.
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { RefreshCw } from "lucide-react";
import { formatDateTime } from "../../shell/format";
import { autoPrintLogs, type AutoPrintLogRow } from "../monitor/monitorQueries";
import { AUTOPRINT_EVENTS, eventTextKey } from "../monitor/monitorRules";

const PILL: Record<string, string> = { info: "fleet-pill info", completed: "fleet-pill ok", danger: "fleet-pill bad", warning: "fleet-pill warn", new: "fleet-pill" };

export function AutoPrintLogs({ accountId, printers }: { accountId: string; printers: { id: string; name: string }[] }) {
  const { t, i18n } = useTranslation();
  const [printerId, setPrinterId] = useState("");
  const [eventType, setEventType] = useState("");
  const [day, setDay] = useState("");
  const [rows, setRows] = useState<AutoPrintLogRow[]>([]);
  const load = useCallback(() => {
    autoPrintLogs(accountId, { printerId, eventType, day }).then(setRows, () => setRows([]));
  }, [accountId, printerId, eventType, day]);
  useEffect(load, [load]);
  const nameOf = (id: string) => printers.find((p) => p.id === id)?.name ?? id.slice(0, 8);
  return (
    <section className="fleet-page" data-testid="autoprint-logs">
      <h2 className="fleet-section-title">{t("continuousPrinting.logViewer")}</h2>
      <div className="fleet-toolbar">
        <select aria-label={t("printerMonitorPage.printer")} value={printerId} onChange={(e) => setPrinterId(e.target.value)}>
          <option value="">{t("common.all")}</option>
          {printers.map((p) => <option key={p.id} value={p.id}>{p.name}</option>)}
        </select>
        <select aria-label={t("continuousPrinting.eventFilter")} value={eventType} onChange={(e) => setEventType(e.target.value)}>
          <option value="">{t("common.all")}</option>
          {Object.keys(AUTOPRINT_EVENTS).map((word) => <option key={word} value={word}>{t(eventTextKey(word))}</option>)}
        </select>
        <input type="date" aria-label={t("common.date")} value={day} onChange={(e) => setDay(e.target.value)} />
        <button type="button" className="btn" aria-label={t("printerMonitorPage.refresh")} onClick={load}><RefreshCw size={14} aria-hidden="true" /></button>
      </div>
      {rows.length === 0 ? <p className="muted">{t("continuousPrinting.logEmpty")}</p> : (
        <table className="fleet-table">
          <tbody>
            {rows.map((r) => {
              const known = AUTOPRINT_EVENTS[r.event_type];
              return (
                <tr key={r.id}>
                  <td>{formatDateTime(r.created_at, i18n.language)}</td>
                  <td><span className={PILL[known ?? "new"]} translate={known ? undefined : "no"}>{known ? t(eventTextKey(r.event_type)) : r.event_type}</span></td>
                  <td translate="no">{nameOf(r.printer_id)}</td>
                  <td translate="no">{r.print_job_id ? r.print_job_id.slice(0, 8) : "—"}</td>
                  <td translate="no">{r.message || "—"}</td>
                </tr>
              );
            })}
          </tbody>
        </table>
      )}
    </section>
  );
}
