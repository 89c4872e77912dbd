// The fleet as a table with the register's columns.
import { useTranslation } from "react-i18next";
import { Pencil, Trash2 } from "lucide-react";
import { formatNumber } from "../../shell/format";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { SourcePill } from "./PrinterCards";
import { nozzleMaterialText, type PrinterSource } from "../register/printerRules";
import { shownPrinterState, useLiveStatuses } from "../status/useLiveStatuses";
import type { PrinterRow } from "../register/printersQueries";

export interface PrinterTableViewProps {
  printers: PrinterRow[];
  sources: Map<string, PrinterSource>;
  canEdit: boolean;
  onOpen(printer: PrinterRow): void;
  onEdit(printer: PrinterRow): void;
  onDelete(printer: PrinterRow): void;
}

export function PrinterTableView({ printers, sources, canEdit, onOpen, onEdit, onDelete }: PrinterTableViewProps) {
  const { t, i18n } = useTranslation();
  const lang = i18n.language;
  const live = useLiveStatuses();
  const shown = (p: PrinterRow) => shownPrinterState(p.status, live.get(p.id));
  const capital = (w: string) => w.charAt(0).toUpperCase() + w.slice(1);
  const columns: Column<PrinterRow>[] = [
    { key: "name", header: t("printers.name"), render: (p) => <span translate="no">{p.name}</span> },
    { key: "brand", header: t("printers.brand"), render: (p) => (p.brand ? <span translate="no">{p.brand}</span> : "—") },
    { key: "model", header: t("printers.model"), render: (p) => (p.model ? <span translate="no">{p.model}</span> : "—") },
    { key: "power_w", header: t("printers.power"), className: "fleet-num", render: (p) => `${formatNumber(p.power_w, 0, lang)} W` },
    { key: "total_print_hours", header: t("printers.printHours"), className: "fleet-num", render: (p) => `${formatNumber(p.total_print_hours, 1, lang)}h` },
    { key: "nozzle", header: t("printers.nozzle"), sortValue: (p) => p.nozzle_diameter_mm, render: (p) => `${formatNumber(p.nozzle_diameter_mm, 1, lang)}mm ${nozzleMaterialText(p.nozzle_material, t)}` },
    { key: "location", header: t("printers.location"), render: (p) => (p.location ? <span translate="no">{p.location}</span> : "—") },
    {
      key: "status", header: t("common.status"),
      render: (p) => (
        <span className="fleet-pill">
          <span className="fleet-dot" style={{ background: shown(p).dot }} aria-hidden="true" />
          {`${t("printers.status")} ${capital(t(shown(p).textKey))}`}
        </span>
      ),
    },
    { key: "source", header: t("printers.sourceColumn"), sortable: false, render: (p) => <SourcePill source={sources.get(p.id) ?? { kind: "manual" }} /> },
    {
      key: "actions", header: t("common.actions"), sortable: false, width: 100,
      render: (p) => canEdit && (
        <div className="fleet-actions" onClick={(e) => e.stopPropagation()} role="presentation">
          <button type="button" className="fleet-icon-btn" aria-label={t("printers.edit")} title={t("printers.edit")} onClick={() => onEdit(p)}><Pencil size={14} aria-hidden="true" /></button>
          <button type="button" className="fleet-icon-btn danger" aria-label={t("common.delete")} title={t("common.delete")} onClick={() => onDelete(p)}><Trash2 size={14} aria-hidden="true" /></button>
        </div>
      ),
    },
  ];
  return <DataTable columns={columns} rows={printers} rowKey={(p) => p.id} pageSize={Math.max(printers.length, 1)} onRowClick={onOpen} />;
}
