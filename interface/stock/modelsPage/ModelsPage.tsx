// The catalogue of 3D models (library) and the model sites (browse), with the
// editor, 3D preview, R&D hours and the slicer hand-off.
import { useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { LayoutGrid, List, Link2, Plus } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices/ToastProvider";
import { useConfirm } from "../../shell/notices/ConfirmProvider";
import { PageHeader } from "../../shell/components/PageHeader";
import { Tabs } from "../../shell/components/Tabs";
import { Skeleton } from "../../shell/components/Skeleton";
import { EmptyState } from "../../shell/components/EmptyState";
import { ImportButton } from "../../shell/spreadsheet/ImportButton";
import { modelsImportSchema } from "../../shell/spreadsheet/schemas";
import { exportToExcel } from "../../shell/spreadsheet/exportWorkbook";
import { errorText } from "../../shell/notices/errorText";
import {
  MODEL_EXPORT_WIDTHS, MODEL_ORDER, deleteModel, listModelMappings, listModels, listModelsPage, modelSheetRows, type ModelForm, type ModelMapping, type ModelRow,
} from "../models";
import { useAccountRows } from "../useAccountRows";
import { thumbnailCache } from "./thumbnailCache";
import { ModelLibrary, type ModelAction } from "./ModelLibrary";
import { ModelEditor } from "./ModelEditor";
import { Preview3dDialog } from "./Preview3dDialog";
import { RdHoursDialog } from "./RdHoursDialog";
import { SendToSlicerDialog } from "./SendToSlicerDialog";
import { ImportFromUrlDialog } from "./ImportFromUrlDialog";
import { ModelBrowserTab } from "./ModelBrowserTab";
import { sortableKeys, type ListSort } from "../../shell/data/listOrder";
import "../stockPages.css";

// One page of cards or rows at a time, with the marketplace categories of that page only.
const readLibrary = async (accountId: string, page: number, pageSize: number, search: string, sort: ListSort | null) => {
  const models = await listModelsPage(accountId, { page, pageSize, search, sort });
  const mappings = await listModelMappings(accountId, models.rows.map((m) => m.id)).catch(() => new Map<string, ModelMapping[]>());
  return { models: models.rows, total: models.total, mappings };
};

export default function ModelsPage() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const { canAccess } = usePermissions();
  const toast = useToast();
  const { confirm } = useConfirm();
  const accountId = user?.id ?? "";
  const canEdit = canAccess("models", "edit");
  const [tab, setTab] = useState("library");
  const [view, setView] = useState<"grid" | "list">("grid");
  const [search, setSearch] = useState("");
  const [editing, setEditing] = useState<{ model: ModelRow | "new"; initial?: ModelForm } | null>(null);
  const [dialog, setDialog] = useState<{ kind: "preview" | "rd" | "slicer"; model: ModelRow } | null>(null);
  const [importing, setImporting] = useState(false);
  const [changes, setChanges] = useState(0);
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(50);
  const [sort, setSort] = useState<ListSort | null>(null);
  // One cache per visit: each mesh is read once whatever the searches.
  const thumbnail = useRef(thumbnailCache()).current;
  const empty = { models: [] as ModelRow[], total: 0, mappings: new Map<string, ModelMapping[]>() };
  const { data, loading, reload } = useAccountRows(() => (accountId ? readLibrary(accountId, page, pageSize, search, sort) : Promise.resolve(empty)), empty,
    [accountId, changes, page, pageSize, search, sort], (error) => toast.error(errorText(error, t)));
  const pager = {
    page, pageSize, total: data.total, onPageChange: setPage, onPageSizeChange: (size: number) => { setPageSize(size); setPage(1); },
    sort: { by: sort, keys: sortableKeys(MODEL_ORDER), onChange: setSort },
  };
  if (!user) return null;

  const act = async (action: ModelAction, model: ModelRow) => {
    if (action === "edit") return setEditing({ model });
    if (action !== "delete") return setDialog({ kind: action, model });
    if (!(await confirm({ message: t("common.confirmDelete"), danger: true, confirmText: t("common.delete") }))) return;
    try {
      await deleteModel(accountId, model);
      void reload();
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };
  const actions = (
    <div className="stock-toolbar">
      <input className="stock-search search-input" type="search" aria-label={t("common.search")} placeholder={t("common.search")} value={search} onChange={(e) => { setSearch(e.target.value); setPage(1); }} />
      <div className="colour-modes" role="group" aria-label={t("models.view")}>
        <button type="button" className="btn" aria-pressed={view === "list"} aria-label={t("models.listView")} title={t("models.listView")} onClick={() => setView("list")}><List size={14} aria-hidden="true" /></button>
        <button type="button" className="btn" aria-pressed={view === "grid"} aria-label={t("models.gridView")} title={t("models.gridView")} onClick={() => setView("grid")}><LayoutGrid size={14} aria-hidden="true" /></button>
      </div>
      <button type="button" className="btn" disabled={data.total === 0 && !search.trim()}
        onClick={() => void listModels(accountId).then((all) => exportToExcel("models", t("models.title"), modelSheetRows(all, t), MODEL_EXPORT_WIDTHS))
          .catch((e: unknown) => toast.error(errorText(e, t)))}>
        {t("common.exportXlsx")}
      </button>
      {canEdit && <ImportButton schema={modelsImportSchema} onDone={() => void reload()} />}
      {canEdit && <button type="button" className="btn" onClick={() => setImporting(true)}><Link2 size={14} aria-hidden="true" /> {t("models.importFromUrl")}</button>}
      {canEdit && <button type="button" className="btn btn-primary" onClick={() => setEditing({ model: "new" })}><Plus size={14} aria-hidden="true" /> {t("models.addNew")}</button>}
    </div>
  );
  let library;
  if (loading && data.models.length === 0) library = <Skeleton variant="line" count={6} />;
  else if (data.models.length === 0) library = <EmptyState title={t(search.trim() ? "stock.noMatches" : "models.empty.title")} hint={t("models.empty.hint")} />;
  else library = <ModelLibrary models={data.models} mappings={data.mappings} view={view} canEdit={canEdit} thumbnail={thumbnail} pager={pager} onAction={(a, m) => void act(a, m)} />;
  const closeDialog = () => setDialog(null);
  return (
    <div className="stock-page">
      <PageHeader title={t("models.title")} subtitle={t("models.subtitle")} actions={actions} />
      <Tabs tabs={[{ id: "library", label: t("models.libraryTab") }, { id: "browse", label: t("models.browseTab") }]}
        activeTab={tab} onTabChange={setTab} accent="var(--sys-warehouse)" keepMounted syncUrl>
        <div className="stock-tab" data-testid="model-library">{library}</div>
        <ModelBrowserTab onImport={() => setTab("library")} onMutate={() => setChanges((n) => n + 1)} />
      </Tabs>
      <ModelEditor accountId={accountId} editing={editing?.model ?? null} initial={editing?.initial} onClose={() => setEditing(null)}
        onSaved={() => {
          setEditing(null);
          void reload();
        }} />
      <ImportFromUrlDialog open={importing} onClose={() => setImporting(false)} onRead={(initial) => {
        setImporting(false);
        setEditing({ model: "new", initial });
      }} />
      <Preview3dDialog accountId={accountId} model={dialog?.kind === "preview" ? dialog.model : null} onClose={closeDialog} onPhotoSaved={() => void reload()} />
      <RdHoursDialog accountId={accountId} model={dialog?.kind === "rd" ? dialog.model : null} onClose={closeDialog} />
      <SendToSlicerDialog accountId={accountId} model={dialog?.kind === "slicer" ? dialog.model : null} onClose={closeDialog} />
    </div>
  );
}
