// The failure-detection history with its filters, resolving and export.
import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useToast } from "../../shell/notices/ToastProvider";
import { formatDateTime, formatNumber } from "../../shell/format";
import { exportToExcel } from "../../shell/spreadsheet/exportWorkbook";
import { resolveDetection } from "../failureDetection/obicoClient";
import { FAILURE_TYPES } from "../failureDetection/obicoDetections";
import { detectionHistory, type DetectionFilters, type HistoryDetection } from "../monitor/monitorQueries";
import { failureNotice } from "../../shell/notices/errorText";

export function DetectionHistory({ accountId, printers }: { accountId: string; printers: { id: string; name: string }[] }) {
  const { t, i18n } = useTranslation();
  const lang = i18n.language;
  const toast = useToast();
  const [filters, setFilters] = useState<DetectionFilters>({ printerId: "", failureType: "", from: "", to: "", state: "" });
  const [rows, setRows] = useState<HistoryDetection[]>([]);
  const load = useCallback(() => {
    detectionHistory(accountId, filters).then(setRows, (error) => console.error("[DetectionHistory] load error:", error));
  }, [accountId, filters]);
  useEffect(load, [load]);

  const set = (key: keyof DetectionFilters, value: string) => setFilters((f) => ({ ...f, [key]: value }));
  const resolve = async (row: HistoryDetection) => {
    try {
      await resolveDetection(row.id, accountId);
      toast.success(t("printerMonitorPage.detectionResolved"));
    } catch (error) {
      toast.error(failureNotice(error, t));
    }
    load();
  };
  const stateText = (r: HistoryDetection) => t(r.resolved_at ? "failureDetection.resolved" : "failureDetection.open");
  const exportShown = async () => {
    try {
      await exportToExcel("failure_detections", "Detections", rows.map((r) => ({
        [t("common.date")]: r.detected_at, [t("printerMonitorPage.printer")]: r.printer_name, [t("failureDetection.type")]: r.failure_type,
        [t("failureDetection.confidence")]: r.confidence, [t("failureDetection.action")]: r.action_taken, [t("common.status")]: stateText(r),
        [t("failureDetection.resolvedAt")]: r.resolved_at ?? "", [t("common.notes")]: r.notes ?? "",
      })));
    } catch (error) {
      toast.error(failureNotice(error, t));
    }
  };
  return (
    <section className="fleet-page" data-testid="detection-history">
      <div className="fleet-toolbar">
        <select aria-label={t("printerMonitorPage.printer")} value={filters.printerId} onChange={(e) => set("printerId", e.target.value)}>
          <option value="">{t("common.all")}</option>
          {printers.map((p) => <option key={p.id} value={p.id}>{p.name}</option>)}
        </select>
        <select aria-label={t("failureDetection.type")} value={filters.failureType} onChange={(e) => set("failureType", e.target.value)}>
          <option value="">{t("common.all")}</option>
          {FAILURE_TYPES.map((type) => <option key={type} value={type}>{type}</option>)}
        </select>
        <input type="date" aria-label={t("failureDetection.from")} value={filters.from} onChange={(e) => set("from", e.target.value)} />
        <input type="date" aria-label={t("failureDetection.to")} value={filters.to} onChange={(e) => set("to", e.target.value)} />
        <select aria-label={t("common.status")} value={filters.state} onChange={(e) => set("state", e.target.value)}>
          <option value="">{t("common.all")}</option>
          <option value="no">{t("failureDetection.open")}</option>
          <option value="yes">{t("failureDetection.resolved")}</option>
        </select>
        <button type="button" className="btn" disabled={rows.length === 0} onClick={() => void exportShown()}>Excel</button>
      </div>
      {rows.length === 0 ? <p className="muted">{t("common.empty")}</p> : (
        <table className="fleet-table">
          <tbody>
            {rows.map((r) => (
              <tr key={r.id} data-testid={`detection-${r.id}`}>
                <td>{formatDateTime(r.detected_at, lang)}</td>
                <td translate="no">{r.printer_name}</td>
                <td><span className={r.failure_type === "spaghetti" ? "fleet-pill bad" : "fleet-pill warn"}>{r.failure_type}</span></td>
                <td className="fleet-num">{`${formatNumber(r.confidence * 100, 0, lang)}%`}</td>
                <td>{r.action_taken}</td>
                <td><span className={r.resolved_at ? "fleet-pill ok" : "fleet-pill warn"}>{stateText(r)}</span></td>
                <td>{!r.resolved_at && <button type="button" className="fleet-icon-btn" onClick={() => void resolve(r)}>{t("failureDetection.resolve")}</button>}</td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
