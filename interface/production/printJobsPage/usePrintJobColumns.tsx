// The print jobs table's columns. They are made again only when the language or the user's
// rights change, so that a render of the page (a keystroke in its search box) draws no row again;
// the row buttons call the page's latest handlers.
import { useMemo } from "react";
import { useTranslation } from "react-i18next";
import { ClipboardCheck, FileCode2, Package, Pencil, RotateCcw, Sparkles, Trash2, XCircle } from "lucide-react";
import { useLatest } from "../../shell/components/useLatest";
import { formatCurrency, formatDuration } from "../../shell/format";
import { textsOnce } from "../../shell/i18n/textsOnce";
import type { Column } from "../../shell/table/types";
import { readQcRecord, rowActions, type RowAction } from "../printJobRules";
import type { PrintJobRow } from "../printJobs";
import { JobPreview } from "./JobPreview";

const STATUS_PILL: Record<string, string> = { printing: "prod-pill-inprogress", finished: "prod-pill-finished", queued: "prod-pill-planned" };
const ICONS: Record<RowAction, typeof Pencil> = {
  qualityCheck: ClipboardCheck, moveToStock: Package, toPostproduction: Sparkles, reprint: RotateCcw, reject: XCircle, edit: Pencil, delete: Trash2,
};

export interface PrintJobColumnsOptions {
  canEdit: boolean;
  canDelete: boolean;
  onAction(action: RowAction, job: PrintJobRow): void;
  onRevealGcode(path: string): void;
}

export function usePrintJobColumns({ canEdit, canDelete, onAction, onRevealGcode }: PrintJobColumnsOptions): Column<PrintJobRow>[] {
  const { t, i18n } = useTranslation();
  const handlers = useLatest({ onAction, onRevealGcode });
  return useMemo(() => {
    const money = (v: number) => formatCurrency(v, "PLN", i18n.language);
    const text = textsOnce(t);
    const statusText = textsOnce((status) => {
      const word = `printJobs.status${status.charAt(0).toUpperCase()}${status.slice(1)}`;
      return i18n.exists(word) ? t(word) : status;
    });
    const statusPill = (r: PrintJobRow) => (
      <span className={`prod-pill ${r.failed === 1 ? "prod-pill-cancelled" : STATUS_PILL[r.status] ?? ""}`}>{r.failed === 1 ? "✗ " : ""}{statusText(r.status)}</span>
    );
    return [
      { key: "preview", header: t("jobsPage.preview"), width: 90, sortable: false, render: (r) => <JobPreview stlPath={r.stl_path} color={r.filament_color} label={r.model_name ?? text("jobsPage.noModel")} /> },
      { key: "model_name", header: t("jobsPage.model"), render: (r) => <span translate="no">{r.model_name ?? "—"}</span> },
      { key: "printer_name", header: t("jobsPage.printer"), render: (r) => <span translate="no">{r.printer_name ?? "—"}</span> },
      { key: "quantity", header: t("jobsPage.quantity"), className: "prod-num" },
      { key: "duration_minutes", header: t("jobsPage.time"), render: (r) => formatDuration(r.duration_minutes) },
      { key: "unit_cost", header: t("printJobs.unitCost"), className: "prod-num", render: (r) => money(r.unit_cost) },
      { key: "total_cost", header: t("printJobs.totalCost"), className: "prod-num", render: (r) => money(r.total_cost) },
      { key: "min_price", header: t("printJobs.minPrice"), className: "prod-num", render: (r) => money(r.min_price) },
      {
        key: "extras", header: t("jobsPage.files"), sortable: false,
        render: (r) => (
          <div className="prod-actions">
            {r.gcode_path && <button type="button" className="prod-icon-btn" title={text("jobsPage.showGcode")} aria-label={text("jobsPage.showGcode")} onClick={() => handlers.current.onRevealGcode(r.gcode_path!)}><FileCode2 size={14} aria-hidden="true" /></button>}
            {r.recording_count > 0 && <span className="prod-pill prod-pill-info" data-testid="timelapse-badge">▶ {r.frame_count > 0 ? r.frame_count : r.recording_count}</span>}
          </div>
        ),
      },
      { key: "status", header: t("common.status"), render: statusPill },
      {
        key: "actions", header: t("common.actions"), width: 200, sortable: false,
        render: (r) => (
          <div className="prod-actions">
            {rowActions(r, readQcRecord(r.notes)).filter((a) => (a === "delete" ? canDelete : canEdit)).map((a) => {
              const Icon = ICONS[a];
              return <button key={a} type="button" className={`prod-icon-btn${a === "delete" || a === "reject" ? " danger" : ""}`} title={text(`jobsPage.action.${a}`)} aria-label={text(`jobsPage.action.${a}`)} onClick={() => handlers.current.onAction(a, r)}><Icon size={14} aria-hidden="true" /></button>;
            })}
          </div>
        ),
      },
    ];
  }, [t, i18n, canEdit, canDelete, handlers]);
}
