// The service book of the fleet: every service, repair and upgrade with its
// cost and next due date; the subtitle warns how many are overdue.
import { useCallback, useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { Download, Pencil, Plus, Trash2 } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices/ToastProvider";
import { useConfirm } from "../../shell/notices/ConfirmProvider";
import { PageHeader } from "../../shell/components/PageHeader";
import { Skeleton } from "../../shell/components/Skeleton";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { exportToExcel } from "../../shell/spreadsheet/exportWorkbook";
import { formatCount, formatCurrency, formatDate } from "../../shell/format";
import { listPrinters } from "../register/printersQueries";
import { deleteMaintenance, isOverdue, listMaintenance, maintenanceTypeKey, searchMaintenance, type MaintenanceEntry } from "../maintenance/maintenanceLog";
import { failureText } from "../fleetErrors";
import { MaintenanceDialog } from "./MaintenanceDialog";
import "../fleetPages.css";

export default function MaintenancePage() {
  const { t, i18n } = useTranslation();
  const lang = i18n.language;
  const { user } = useAuth();
  const { canAccess } = usePermissions();
  const toast = useToast();
  const { confirm } = useConfirm();
  const accountId = user?.id ?? null;
  const canEdit = canAccess("maintenance", "edit");
  const [entries, setEntries] = useState<MaintenanceEntry[]>([]);
  const [printers, setPrinters] = useState<{ id: string; name: string }[]>([]);
  const [loading, setLoading] = useState(true);
  const [search, setSearch] = useState("");
  const [dialog, setDialog] = useState<{ editing: MaintenanceEntry | null } | null>(null);

  const load = useCallback(async () => {
    if (!accountId) return;
    setLoading(true);
    try {
      const [rows, fleet] = await Promise.all([listMaintenance(accountId), listPrinters(accountId)]);
      setEntries(rows);
      setPrinters(fleet.map((p) => ({ id: p.id, name: p.name })));
    } catch (error) {
      toast.error(failureText(error, t));
    } finally {
      setLoading(false);
    }
  }, [accountId]); // eslint-disable-line react-hooks/exhaustive-deps
  useEffect(() => {
    void load();
  }, [load]);

  const shown = useMemo(() => searchMaintenance(entries, search), [entries, search]);
  const overdue = entries.filter((e) => isOverdue(e)).length;
  if (!accountId) return null;

  const remove = async (entry: MaintenanceEntry) => {
    if (!(await confirm({ message: t("common.confirmDelete"), danger: true, confirmText: t("common.delete") }))) return;
    try {
      await deleteMaintenance(accountId, entry.id);
      await load();
    } catch (error) {
      toast.error(failureText(error, t));
    }
  };
  const exportAll = async () => {
    try {
      await exportToExcel("maintenance", t("maintenance.title"), entries.map((e) => ({
        [t("maintenance.printer")]: e.printer_name ?? "", [t("maintenance.type")]: t(maintenanceTypeKey(e.type), e.type), [t("maintenance.entryTitle")]: e.title,
        [t("maintenance.cost")]: e.cost, [t("maintenance.performedAt")]: e.performed_at, [t("maintenance.nextDueAt")]: e.next_due_at ?? "",
        [t("maintenance.duration")]: e.duration_minutes, [t("common.status")]: e.status,
      })));
    } catch (error) {
      toast.error(failureText(error, t));
    }
  };

  const columns: Column<MaintenanceEntry>[] = [
    { key: "printer_name", header: t("maintenance.printer"), render: (e) => <span translate="no">{e.printer_name ?? "—"}</span> },
    { key: "type", header: t("maintenance.type"), render: (e) => <span className={e.type === "repair" ? "fleet-pill bad" : "fleet-pill info"}>{t(maintenanceTypeKey(e.type), e.type)}</span> },
    { key: "title", header: t("maintenance.entryTitle"), render: (e) => <span translate="no">{e.title}</span> },
    { key: "cost", header: t("maintenance.cost"), className: "fleet-num", render: (e) => formatCurrency(e.cost, "PLN", lang) },
    { key: "performed_at", header: t("maintenance.performedAt"), render: (e) => formatDate(e.performed_at, lang) },
    {
      key: "next_due_at", header: t("maintenance.nextDueAt"),
      render: (e) => (e.next_due_at ? <span data-testid={`due-${e.id}`}>{`${formatDate(e.next_due_at, lang)}${isOverdue(e) ? " ⚠️" : ""}`}</span> : "—"),
    },
    { key: "duration_minutes", header: t("maintenance.duration"), className: "fleet-num", render: (e) => `${formatCount(e.duration_minutes, lang)} min` },
    {
      key: "actions", header: t("common.actions"), sortable: false, width: 100,
      render: (e) => canEdit && (
        <div className="fleet-actions">
          <button type="button" className="fleet-icon-btn" aria-label={t("maintenance.edit")} title={t("maintenance.edit")} onClick={() => setDialog({ editing: e })}><Pencil size={14} aria-hidden="true" /></button>
          <button type="button" className="fleet-icon-btn danger" aria-label={t("common.delete")} title={t("common.delete")} onClick={() => void remove(e)}><Trash2 size={14} aria-hidden="true" /></button>
        </div>
      ),
    },
  ];
  const subtitle = overdue > 0 ? <span data-testid="overdue-count">{`⚠️ ${formatCount(overdue, lang)} ${t("maintenance.overdue")}`}</span> : t("maintenance.subtitle");
  const actions = (
    <div className="fleet-toolbar">
      <input className="search-input" type="search" aria-label={t("common.search")} placeholder={t("common.search")} value={search} onChange={(e) => setSearch(e.target.value)} />
      <button type="button" className="btn" onClick={() => void exportAll()} disabled={entries.length === 0}><Download size={14} aria-hidden="true" /> {t("common.exportXlsx")}</button>
      {canEdit && <button type="button" className="btn btn-primary" data-testid="maintenance-add" onClick={() => setDialog({ editing: null })}><Plus size={14} aria-hidden="true" /> {t("maintenance.add")}</button>}
    </div>
  );
  return (
    <div className="fleet-page">
      <PageHeader title={t("maintenance.title")} subtitle={subtitle} actions={actions} />
      {loading && entries.length === 0 ? <Skeleton variant="line" count={8} /> : (
        <DataTable columns={columns} rows={shown} rowKey={(e) => e.id} empty={t("common.empty")} />
      )}
      <MaintenanceDialog
        open={!!dialog} accountId={accountId} editing={dialog?.editing ?? null} printers={printers}
        onClose={() => setDialog(null)}
        onSaved={() => {
          setDialog(null);
          void load();
        }}
      />
    </div>
  );
}
