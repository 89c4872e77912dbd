// The farm's materials: spools, resins and powders with their fill, price per
// gram, handling, days left, last weighing, and the editor, weighing and
// reorder dialogs.
import { useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { Cog, Droplet, Pencil, Plus, Scale, Thermometer, Trash2, Truck } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices/ToastProvider";
import { useConfirm } from "../../shell/notices/ConfirmProvider";
import { PageHeader } from "../../shell/components/PageHeader";
import { Skeleton } from "../../shell/components/Skeleton";
import { EmptyState } from "../../shell/components/EmptyState";
import { BulkActionBar } from "../../shell/components/BulkActionBar";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { ImportButton } from "../../shell/spreadsheet/ImportButton";
import { filamentsImportSchema } from "../../shell/spreadsheet/schemas";
import { exportToExcel } from "../../shell/spreadsheet/exportWorkbook";
import { formatCurrency, formatDate, formatNumber } from "../../shell/format";
import { errorText } from "../../shell/notices/errorText";
import { getConsumptionForecasts } from "../../planning/analytics/consumption";
import type { ConsumptionForecast } from "../../planning/analytics";
import { colourPreview, materialSuggestions, stockoutTone, type ColourMode } from "../filamentRules";
import { FILAMENT_EXPORT_WIDTHS, filamentSheetRows, pricePerGram } from "../filamentExport";
import { loadDistinct } from "../../shell/components/useDistinct";
import {
  deleteFilament, deleteFilaments, FILAMENT_ORDER, getFilament, latestMeasurements, listFilaments, listFilamentsPage, type FilamentListRow, type FilamentRow,
} from "../filaments";
import { sortableKeys, type ListSort } from "../../shell/data/listOrder";
import { useAccountRows } from "../useAccountRows";
import { FillBar } from "./FillBar";
import { FilamentEditor } from "./FilamentEditor";
import { WeighingDialog } from "./WeighingDialog";
import { ReorderDialog } from "./ReorderDialog";
import "../stockPages.css";

// One page of the list first; the page's forecasts and weighings are extras whose failure leaves their columns empty.
async function readFilaments(accountId: string, page: number, pageSize: number, search: string, sort: ListSort | null) {
  const { rows: filaments, total, more = false } = await listFilamentsPage(accountId, { page, pageSize, search, sort });
  const ids = filaments.map((f) => f.id);
  // Both extras read only the page's filaments: they go out together.
  const [forecast, measured] = await Promise.all([
    getConsumptionForecasts(accountId, undefined, ids).catch((error: unknown) => {
      console.warn("[Filaments] forecasts could not be read:", error);
      return [];
    }),
    latestMeasurements(accountId, ids).catch(() => new Map<string, string>()),
  ]);
  const forecasts = new Map(forecast.map((f) => [f.filament_id, f]));
  return { filaments, total, more, forecasts, measured };
}

// The editor's suggestions are the materials and brands already stored: a few distinct values, not the rows.
async function readSuggestions(accountId: string) {
  const [materials, brands] = await Promise.all([loadDistinct(accountId, "filaments", "material"), loadDistinct(accountId, "filaments", "brand")]);
  return { materials: materialSuggestions(materials), brands };
}

// Abrasive (carbon-fibre filled), needs drying, needs a heated chamber: drawn with the icon set, so they show without an emoji font.
const PROPERTY_BADGES = [
  { key: "is_abrasive", Icon: Cog, mark: " CF" },
  { key: "requires_drying", Icon: Droplet, mark: "" },
  { key: "requires_chamber", Icon: Thermometer, mark: "" },
] as const;

export default function FilamentsPage() {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const { canAccess } = usePermissions();
  const toast = useToast();
  const { confirm } = useConfirm();
  const accountId = user?.id ?? "";
  const canEdit = canAccess("filaments", "edit");
  const [search, setSearch] = useState("");
  const [editing, setEditing] = useState<FilamentRow | "new" | null>(null);
  const [weighing, setWeighing] = useState<FilamentListRow | null>(null);
  const [reordering, setReordering] = useState<FilamentListRow | null>(null);
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(50);
  const [sort, setSort] = useState<ListSort | null>(null);
  const [selected, setSelected] = useState<string[]>([]);
  const [epoch, setEpoch] = useState(0);
  const clearSelection = () => {
    setSelected([]);
    setEpoch((e) => e + 1);
  };
  const empty = { filaments: [] as FilamentListRow[], total: 0, more: false, forecasts: new Map<string, ConsumptionForecast>(), measured: new Map<string, string>() };
  const { data, loading, reload } = useAccountRows(() => (accountId ? readFilaments(accountId, page, pageSize, search, sort) : Promise.resolve(empty)), empty,
    [accountId, page, pageSize, search, sort], (error) => toast.error(errorText(error, t)));
  const noSuggestions = { materials: materialSuggestions([]), brands: [] as string[] };
  const suggestions = useAccountRows(() => (accountId && editing ? readSuggestions(accountId) : Promise.resolve(noSuggestions)), noSuggestions,
    [accountId, editing !== null], () => undefined).data;
  const shown = data.filaments;
  const edit = (f: FilamentListRow) =>
    void getFilament(accountId, f.id).then((row) => (row ? setEditing(row) : void reload()), (error: unknown) => toast.error(errorText(error, t)));
  // The table is drawn again only when what it shows changes: a keystroke in the search box,
  // and the read it starts, leave the rows shown until the new ones arrive.
  const searching = search.trim() !== "";
  const waiting = loading && data.filaments.length === 0;
  const body = useMemo(() => {
    const remove = async (f: FilamentListRow) => {
      if (!(await confirm({ message: t("common.confirmDelete"), danger: true, confirmText: t("common.delete") }))) return;
      try {
        await deleteFilament(accountId, f.id);
        toast.success(t("common.success"));
        void reload();
      } catch (error) {
        toast.error(errorText(error, t));
      }
    };
    const columns: Column<FilamentListRow>[] = [
      {
        key: "swatch", header: t("filaments.color"), sortable: false, width: 56,
        render: (f) => <span className="colour-preview" style={{ background: colourPreview({ mode: f.color_mode as ColourMode, primary: f.color_primary ?? "", secondary: f.color_secondary, tertiary: f.color_tertiary }) }} aria-label={f.color ?? f.color_primary ?? ""} role="img" />,
      },
      { key: "name", header: t("filaments.name"), render: (f) => <span translate="no">{f.name}</span> },
      { key: "brand", header: t("filaments.brand"), render: (f) => (f.brand ? <span translate="no">{f.brand}</span> : "—") },
      { key: "material", header: t("filaments.material"), render: (f) => <span translate="no">{f.material}</span> },
      {
        key: "weight_current_g", header: t("filaments.weight"),
        render: (f) => (
          <div className="fill-cell">
            <FillBar current={f.weight_current_g} initial={f.weight_initial_g} markers={[f.reorder_point_g]} label={t("filaments.weight")} />
            <span className="num">{formatNumber(f.weight_current_g, 0, i18n.language)} g</span>
          </div>
        ),
      },
      { key: "price_per_gram", header: t("filaments.pricePerGram"), className: "num", sortValue: pricePerGram, render: (f) => formatCurrency(pricePerGram(f), f.currency || "PLN", i18n.language) },
      {
        key: "properties", header: t("filaments.properties"), sortable: false,
        render: (f) => {
          const badges = PROPERTY_BADGES.filter(({ key }) => f[key] === 1);
          return badges.length ? (
            <span className="filament-badges">
              {badges.map(({ key, Icon, mark }) => (
                <span key={key} role="img" aria-label={t(`filaments.${key}`)} title={t(`filaments.${key}`)}><Icon size={14} aria-hidden="true" />{mark}</span>
              ))}
            </span>
          ) : "—";
        },
      },
      {
        key: "days", header: t("filaments.daysUntilStockout"), className: "num",
        sortValue: (f) => data.forecasts.get(f.id)?.days_until_stockout ?? Number.POSITIVE_INFINITY,
        render: (f) => {
          const days = data.forecasts.get(f.id)?.days_until_stockout;
          return days === null || days === undefined ? "—" : <span className={`stockout-${stockoutTone(days)}`}>{days} {t("filaments.days")}</span>;
        },
      },
      { key: "measured", header: t("filamentWeight.lastMeasurement"), render: (f) => (data.measured.has(f.id) ? formatDate(data.measured.get(f.id), i18n.language) : "—") },
      {
        key: "actions", header: t("common.actions"), sortable: false, width: 150,
        render: (f) => canEdit && (
          <div className="stock-row-actions">
            <button type="button" className="stock-icon-btn" title={t("filaments.reorderSettings")} aria-label={t("filaments.reorderSettings")} onClick={() => setReordering(f)}><Truck size={14} aria-hidden="true" /></button>
            <button type="button" className="stock-icon-btn" title={t("filamentWeight.title")} aria-label={t("filamentWeight.title")} onClick={() => setWeighing(f)}><Scale size={14} aria-hidden="true" /></button>
            <button type="button" className="stock-icon-btn" title={t("filaments.edit")} aria-label={t("filaments.edit")} onClick={() => edit(f)}><Pencil size={14} aria-hidden="true" /></button>
            <button type="button" className="stock-icon-btn danger" title={t("common.delete")} aria-label={t("common.delete")} onClick={() => void remove(f)}><Trash2 size={14} aria-hidden="true" /></button>
          </div>
        ),
      },
    ];

    if (waiting) return <Skeleton variant="line" count={8} />;
    if (shown.length === 0) {
      const first = canEdit && !searching && (
        <button type="button" className="btn btn-primary" onClick={() => setEditing("new")}><Plus size={14} aria-hidden="true" /> {t("filaments.empty.action")}</button>
      );
      return <EmptyState title={t(searching ? "stock.noMatches" : "filaments.empty.title")} hint={t("filaments.empty.hint")} action={first || undefined} />;
    }
    return (
      <DataTable key={epoch} columns={columns} rows={shown} rowKey={(f) => f.id} selectable={canEdit} onSelectionChange={setSelected} pageSize={pageSize}
        serverPagination={{
          page, pageSize, total: data.total, more: data.more, onPageChange: setPage, onPageSizeChange: (size) => { setPageSize(size); setPage(1); },
          sort: { by: sort, keys: sortableKeys(FILAMENT_ORDER), onChange: setSort },
        }}
        rowProps={(f) => ({ "data-filament-id": f.id })}
        bulkActions={canEdit && selected.length > 0 ? (
          <BulkActionBar selectedCount={selected.length} selectedIds={selected}
            actions={[{ id: "delete", label: t("bulk.delete"), variant: "danger", requiresConfirm: true }]}
            onAction={(_action, ids) => deleteFilaments(accountId, ids)}
            onClear={clearSelection}
            onSettled={() => {
              clearSelection();
              void reload();
            }} />
        ) : undefined} />
    );
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the handlers it holds read only these and the state setters
  }, [data, waiting, searching, canEdit, t, i18n.language, accountId, toast, confirm, page, pageSize, sort, epoch, selected]);
  if (!user) return null;

  const closeAndReload = (close: () => void) => () => {
    close();
    void reload();
  };
  const actions = (
    <div className="stock-toolbar">
      <input className="stock-search search-input" type="search" aria-label={t("common.search")} placeholder={t("common.search")} value={search} onChange={(e) => { setSearch(e.target.value); setPage(1); }} />
      <button type="button" className="btn" disabled={data.total === 0 && !search.trim()}
        onClick={() => void listFilaments(accountId).then((all) => exportToExcel("filaments", t("filaments.title"), filamentSheetRows(all, t), FILAMENT_EXPORT_WIDTHS))
          .catch((e: unknown) => toast.error(errorText(e, t)))}>
        {t("common.exportXlsx")}
      </button>
      {canEdit && <ImportButton schema={filamentsImportSchema} onDone={() => void reload()} />}
      {canEdit && <button type="button" className="btn btn-primary" onClick={() => setEditing("new")}><Plus size={14} aria-hidden="true" /> {t("filaments.addNew")}</button>}
    </div>
  );
  return (
    <div className="stock-page">
      <PageHeader title={t("filaments.title")} subtitle={t("filaments.subtitle")} actions={actions} />
      {body}
      <FilamentEditor accountId={accountId} editing={editing} materials={suggestions.materials} brands={suggestions.brands} onClose={() => setEditing(null)} onSaved={closeAndReload(() => setEditing(null))} />
      <WeighingDialog accountId={accountId} filament={weighing} onClose={() => setWeighing(null)} onDone={closeAndReload(() => setWeighing(null))} />
      <ReorderDialog accountId={accountId} filament={reordering} forecast={reordering ? data.forecasts.get(reordering.id) : undefined}
        onClose={() => setReordering(null)} onDone={closeAndReload(() => setReordering(null))} />
    </div>
  );
}
