// The register of the farm's printers: cards or a table, filters and order,
// the printer dialog, import and export, and the side panel per printer.
import { useCallback, useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { Download, LayoutGrid, List, Plus, Printer } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices/ToastProvider";
import { useConfirm } from "../../shell/notices/ConfirmProvider";
import { EmptyState } from "../../shell/components/EmptyState";
import { PageHeader } from "../../shell/components/PageHeader";
import { Skeleton } from "../../shell/components/Skeleton";
import { ImportButton } from "../../shell/spreadsheet/ImportButton";
import { printersImportSchema } from "../../shell/spreadsheet/schemas";
import { exportToExcel } from "../../shell/spreadsheet/exportWorkbook";
import { PrinterPanel } from "../detailsPanel/PrinterPanel";
import { PrinterCards } from "./PrinterCards";
import { PrinterDialog } from "./PrinterDialog";
import { PrinterTableView } from "./PrinterTableView";
import { pictureSource } from "../register/printerPictures";
import { filterPrinters, sourceOf, type PrinterSort } from "../register/printerRules";
import { deletePrinter, listEndpointSummaries, listPrinters, type EndpointSummary, type PrinterRow } from "../register/printersQueries";
import { printerSheetRows } from "../register/printersExport";
import "../fleetPages.css";
import { failureText } from "../fleetErrors";

const VIEW_KEY = "quorvane:printers-view";
const distinct = (rows: PrinterRow[], key: keyof PrinterRow) =>
  [...new Set(rows.map((r) => r[key]).filter((v): v is string => typeof v === "string" && v !== ""))].sort();

export default function PrintersPage() {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const { canAccess } = usePermissions();
  const toast = useToast();
  const { confirm } = useConfirm();
  const accountId = user?.id ?? null;
  const canEdit = canAccess("printers", "edit");
  const [printers, setPrinters] = useState<PrinterRow[]>([]);
  const [endpoints, setEndpoints] = useState<Map<string, EndpointSummary>>(new Map());
  const [pictures, setPictures] = useState<Map<string, string>>(new Map());
  const [loading, setLoading] = useState(true);
  const [view, setView] = useState<"cards" | "table">(() => (localStorage.getItem(VIEW_KEY) === "table" ? "table" : "cards"));
  const [filters, setFilters] = useState({ status: "", brand: "", location: "", search: "" });
  const [sort, setSort] = useState<PrinterSort>("name");
  const [dialog, setDialog] = useState<{ editing: PrinterRow | null } | null>(null);
  const [panel, setPanel] = useState<PrinterRow | null>(null);

  const load = useCallback(async () => {
    if (!accountId) return;
    setLoading(true);
    try {
      const [rows, byPrinter] = await Promise.all([listPrinters(accountId), listEndpointSummaries(accountId)]);
      setPrinters(rows);
      setEndpoints(byPrinter);
      const shown = await Promise.all(rows.map(async (r) => [r.id, await pictureSource(r.image_path)] as const));
      setPictures(new Map(shown.filter((e): e is readonly [string, string] => e[1] !== null)));
    } catch (error) {
      toast.error(failureText(error, t));
    } finally {
      setLoading(false);
    }
  }, [accountId]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    void load();
  }, [load]);

  const sources = useMemo(() => new Map(printers.map((p) => [p.id, sourceOf(endpoints.get(p.id))])), [printers, endpoints]);
  const shown = useMemo(() => filterPrinters(printers, filters, sort, i18n.language), [printers, filters, sort, i18n.language]);
  if (!accountId) return null;

  const chooseView = (next: "cards" | "table") => {
    setView(next);
    localStorage.setItem(VIEW_KEY, next);
  };
  const remove = async (printer: PrinterRow) => {
    if (!(await confirm({ message: t("common.confirmDelete"), danger: true, confirmText: t("common.delete") }))) return;
    try {
      await deletePrinter(accountId, printer.id);
      if (panel?.id === printer.id) setPanel(null);
      await load();
    } catch (error) {
      toast.error(failureText(error, t));
    }
  };
  const exportAll = async () => {
    try {
      await exportToExcel("printers", t("printers.title"), printerSheetRows(printers, t));
    } catch (error) {
      toast.error(failureText(error, t));
    }
  };
  const filter = (key: "status" | "brand" | "location", label: string, values: string[], word?: (v: string) => string) => (
    <select aria-label={label} value={filters[key]} onChange={(e) => { const value = e.target.value; setFilters((f) => ({ ...f, [key]: value })); }}>
      <option value="">{`${label}: ${t("common.all")}`}</option>
      {values.map((v) => <option key={v} value={v}>{word ? word(v) : v}</option>)}
    </select>
  );

  const actions = (
    <div className="fleet-toolbar">
      <input className="search-input" type="search" aria-label={t("common.search")} placeholder={t("common.search")} value={filters.search} onChange={(e) => { const value = e.target.value; setFilters((f) => ({ ...f, search: value })); }} />
      {filter("status", t("common.status"), distinct(printers, "status"), (v) => t(`printers.statusWord.${v}`, v))}
      {filter("brand", t("printers.brand"), distinct(printers, "brand"))}
      {filter("location", t("printers.location"), distinct(printers, "location"))}
      <select aria-label={t("printers.sortBy")} value={sort} onChange={(e) => setSort(e.target.value as PrinterSort)}>
        <option value="name">{t("printers.sort.name")}</option>
        <option value="status">{t("printers.sort.status")}</option>
        <option value="hours">{t("printers.sort.hours")}</option>
      </select>
      <button type="button" className="btn" aria-pressed={view === "cards"} aria-label={t("printers.viewCards")} title={t("printers.viewCards")} onClick={() => chooseView("cards")}><LayoutGrid size={14} aria-hidden="true" /></button>
      <button type="button" className="btn" aria-pressed={view === "table"} aria-label={t("printers.viewTable")} title={t("printers.viewTable")} onClick={() => chooseView("table")}><List size={14} aria-hidden="true" /></button>
      <button type="button" className="btn" onClick={() => void exportAll()} disabled={printers.length === 0}><Download size={14} aria-hidden="true" /> {t("common.exportXlsx")}</button>
      {canEdit && <ImportButton schema={printersImportSchema} onDone={() => void load()} />}
      {canEdit && <button type="button" className="btn btn-primary" data-testid="printer-add" onClick={() => setDialog({ editing: null })}><Plus size={14} aria-hidden="true" /> {t("printers.add")}</button>}
    </div>
  );

  const handlers = { canEdit, onOpen: setPanel, onEdit: (p: PrinterRow) => setDialog({ editing: p }), onDelete: (p: PrinterRow) => void remove(p) };
  let body;
  if (loading && printers.length === 0) body = <Skeleton variant="line" count={8} />;
  else if (shown.length === 0) {
    // The first printer is added from here too; a filter that keeps nothing offers nothing to add.
    const first = canEdit && printers.length === 0 && (
      <button type="button" className="btn btn-primary" onClick={() => setDialog({ editing: null })}><Plus size={14} aria-hidden="true" /> {t("printers.empty.action")}</button>
    );
    body = <EmptyState illustration={<Printer size={48} aria-hidden="true" />} title={t("printers.empty.title")} hint={t("printers.empty.hint")} action={first || undefined} />;
  }
  else if (view === "cards") body = <PrinterCards printers={shown} sources={sources} pictures={pictures} {...handlers} />;
  else body = <PrinterTableView printers={shown} sources={sources} {...handlers} />;

  return (
    <div className="fleet-page">
      <PageHeader title={t("printers.title")} subtitle={t("printers.subtitle")} actions={actions} />
      {body}
      <PrinterDialog
        open={!!dialog} accountId={accountId} editing={dialog?.editing ?? null}
        obicoPrinterId={dialog?.editing ? endpoints.get(dialog.editing.id)?.obico_printer_id ?? null : null}
        hasEndpoint={!!dialog?.editing && endpoints.has(dialog.editing.id)}
        brands={distinct(printers, "brand")} models={distinct(printers, "model")} locations={distinct(printers, "location")} bedTypes={distinct(printers, "bed_type")}
        onClose={() => setDialog(null)}
        onSaved={() => {
          setDialog(null);
          void load();
        }}
        onPictureChanged={() => void load()}
      />
      <PrinterPanel printer={panel} accountId={accountId} onClose={() => setPanel(null)} onFleetChanged={() => void load()} />
    </div>
  );
}
