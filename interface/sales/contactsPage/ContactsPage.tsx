// The address book: the account's contacts a page at a time, with scores, type filter, search and anonymisation.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Download, Plus } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices/ToastProvider";
import { useConfirm } from "../../shell/notices/ConfirmProvider";
import { PageHeader } from "../../shell/components/PageHeader";
import { Skeleton } from "../../shell/components/Skeleton";
import { EmptyState } from "../../shell/components/EmptyState";
import { ListStatus } from "../../shell/components/ListStatus";
import { BulkActionBar } from "../../shell/components/BulkActionBar";
import { DataTable } from "../../shell/table/DataTable";
import { exportToExcel } from "../../shell/spreadsheet/exportWorkbook";
import { anonymizeContact, deleteContact, runContactsBulkDelete, type ContactRow } from "../contacts";
import { CONTACT_SORT_KEYS, getContact, sheetContacts, type ContactListRow } from "../contactsList";
import { errorText } from "../errorText";
import { useReadFailureNotice } from "../../shell/notices/useReadFailureNotice";
import { ContactDialog } from "./ContactDialog";
import { contactSheetRows } from "./contactsExport";
import { useContactColumns } from "./useContactColumns";
import { useContactsList } from "./useContactsList";
import "../salesPages.css";

const FILTERS = ["all", "customer", "supplier", "partner"];
const SORTABLE = CONTACT_SORT_KEYS;

export default function ContactsPage() {
  const { t } = useTranslation();
  const readFailed = useReadFailureNotice();
  const { user } = useAuth();
  const { canAccess } = usePermissions();
  const toast = useToast();
  const { confirm } = useConfirm();
  const accountId = user?.id ?? null;
  const [dialog, setDialog] = useState<{ editing: ContactRow | null } | null>(null);
  const [selected, setSelected] = useState<string[]>([]);
  const [epoch, setEpoch] = useState(0);
  const clearSelection = () => {
    setSelected([]);
    setEpoch((e) => e + 1);
  };
  const canEdit = canAccess("contacts", "edit");
  const canViewScoring = canAccess("customer_scoring", "view");
  const list = useContactsList(accountId, canViewScoring, readFailed);
  const scores = list.scores;

  const run = async (work: () => Promise<unknown>, done?: string) => {
    try {
      await work();
      if (done) toast.success(t(done));
      await list.reload();
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };
  // The form edits every column of the contact; the list row holds only those it shows.
  const edit = async (row: ContactListRow) => {
    if (!accountId) return;
    try {
      const contact = await getContact(accountId, row.id);
      if (contact) setDialog({ editing: contact });
      else await list.reload();
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };
  const remove = async (row: ContactListRow) => {
    if (!accountId) return;
    if (await confirm({ message: t("common.confirmDelete"), danger: true, confirmText: t("common.delete") })) {
      await run(() => deleteContact(accountId, row.id));
    }
  };
  const anonymise = async (row: ContactListRow) => {
    if (!accountId) return;
    if (await confirm({ message: t("rodo.confirmMessage"), danger: true, confirmText: t("rodo.confirmButton") })) {
      await run(() => anonymizeContact(accountId, row.id), "rodo.anonymized");
    }
  };
  const columns = useContactColumns({ canEdit, canViewScoring, scores, onEdit: (row) => void edit(row), onDelete: remove, onAnonymise: anonymise });

  if (!accountId) return null;

  const exportAll = () =>
    run(async () => exportToExcel("contacts", t("contacts.title"), contactSheetRows(await sheetContacts(accountId), t)));

  const actions = (
    <div className="sales-toolbar">
      <select aria-label={t("contacts.type")} style={{ width: 130 }} value={list.filter.type} onChange={(e) => list.setFilter({ ...list.filter, type: e.target.value })}>
        {FILTERS.map((f) => <option key={f} value={f}>{f === "all" ? t("contacts.typeAll") : t(`contacts.type_${f}`)}</option>)}
      </select>
      <input className="search-input" type="search" aria-label={t("common.search")} placeholder={t("common.search")} value={list.filter.search} onChange={(e) => list.setFilter({ ...list.filter, search: e.target.value })} />
      <button type="button" className="btn" onClick={exportAll} disabled={!list.any}>
        <Download size={14} aria-hidden="true" /> {t("common.exportXlsx")}
      </button>
      {canEdit && (
        <button type="button" className="btn btn-primary" onClick={() => setDialog({ editing: null })}>
          <Plus size={14} aria-hidden="true" /> {t("contacts.addNew")}
        </button>
      )}
    </div>
  );

  let body;
  // A read that failed leaves no rows of an earlier search standing under the new text.
  if (list.failed) body = <EmptyState title={t("common.listReadFailed")} />;
  else if (list.loading && list.rows.length === 0) body = <Skeleton variant="line" count={8} />;
  else if (list.rows.length === 0) {
    const first = canEdit && !list.any && (
      <button type="button" className="btn btn-primary" onClick={() => setDialog({ editing: null })}><Plus size={14} aria-hidden="true" /> {t("contacts.empty.action")}</button>
    );
    body = <EmptyState title={t("contacts.empty.title")} hint={t("contacts.empty.hint")} action={first || undefined} />;
  }
  else {
    body = (
      <DataTable
        key={epoch} columns={columns} rows={list.rows} rowKey={(r) => r.id}
        selectable={canEdit} onSelectionChange={setSelected}
        serverPagination={{
          page: list.page, pageSize: list.pageSize, total: list.total, more: list.more, onPageChange: list.setPage, onPageSizeChange: list.setPageSize,
          sort: { by: list.sort, keys: SORTABLE, onChange: list.setSort },
        }}
        bulkActions={canEdit && selected.length > 0 ? (
          <BulkActionBar
            selectedCount={selected.length} selectedIds={selected}
            actions={[{ id: "delete", label: t("bulk.delete"), variant: "danger", requiresConfirm: true }]}
            onAction={(_action, ids) => runContactsBulkDelete(accountId, ids)}
            onClear={clearSelection}
            onSettled={() => {
              clearSelection();
              void list.reload();
            }}
          />
        ) : undefined}
      />
    );
  }
  return (
    <div className="sales-page">
      <PageHeader title={t("contacts.title")} subtitle={t("contacts.subtitle")} actions={actions} />
      <ListStatus reading={list.loading} newestOnly={list.result?.newestOnly} />
      {body}
      <ContactDialog
        open={!!dialog} accountId={accountId} editing={dialog?.editing ?? null}
        onClose={() => setDialog(null)}
        onSaved={() => {
          setDialog(null);
          void list.reload();
        }}
      />
    </div>
  );
}
