// The address book: every contact of the account in one virtual list, with scores, search and anonymisation.
import { useCallback, useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { Download, Pencil, Plus, Trash2, UserX } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices/ToastProvider";
import { useConfirm } from "../../shell/notices/ConfirmProvider";
import { PageHeader } from "../../shell/components/PageHeader";
import { Skeleton } from "../../shell/components/Skeleton";
import { EmptyState } from "../../shell/components/EmptyState";
import { BulkActionBar } from "../../shell/components/BulkActionBar";
import { useDistinct } from "../../shell/components/useDistinct";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { exportToExcel } from "../../shell/spreadsheet/exportWorkbook";
import { formatCount, formatCurrency, formatNumber } from "../../shell/format";
import {
  anonymizeContact, deleteContact, filterContacts, listContacts, loadContactScores, runContactsBulkDelete,
  type ContactRow, type ContactScore,
} from "../contacts";
import { errorText } from "../errorText";
import { ContactDialog } from "./ContactDialog";
import { contactSheetRows } from "./contactsExport";
import "../salesPages.css";

const TYPE_PILL: Record<string, string> = { customer: "pill-finished", supplier: "pill-planned" };
const FILTERS = ["all", "customer", "supplier", "partner"];

export default function ContactsPage() {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const { canAccess } = usePermissions();
  const toast = useToast();
  const { confirm } = useConfirm();
  const accountId = user?.id ?? null;
  const [rows, setRows] = useState<ContactRow[]>([]);
  const [loading, setLoading] = useState(true);
  const [type, setType] = useState("all");
  const [search, setSearch] = useState("");
  const [scores, setScores] = useState<Map<string, ContactScore>>(new Map());
  const [dialog, setDialog] = useState<{ editing: ContactRow | null } | null>(null);
  const [selected, setSelected] = useState<string[]>([]);
  const [epoch, setEpoch] = useState(0);
  const clearSelection = () => {
    setSelected([]);
    setEpoch((e) => e + 1);
  };
  const canEdit = canAccess("contacts", "edit");
  const canViewScoring = canAccess("customer_scoring", "view");
  const cities = useDistinct("contacts", "city", [rows]);
  const sources = useDistinct("contacts", "source", [rows]);

  const load = useCallback(async () => {
    if (!accountId) return;
    setLoading(true);
    try {
      setRows(await listContacts(accountId));
    } catch (error) {
      toast.error(errorText(error, t));
    } finally {
      setLoading(false);
    }
  }, [accountId]); // eslint-disable-line react-hooks/exhaustive-deps

  useEffect(() => {
    void load();
  }, [load]);
  useEffect(() => {
    if (!accountId || !canViewScoring) return;
    loadContactScores(accountId).then(setScores, () => undefined);
  }, [rows, accountId, canViewScoring]);

  const shown = useMemo(() => filterContacts(rows, type, search), [rows, type, search]);
  if (!accountId) return null;

  const run = async (work: () => Promise<unknown>, done?: string) => {
    try {
      await work();
      if (done) toast.success(t(done));
      await load();
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };
  const remove = async (row: ContactRow) => {
    if (await confirm({ message: t("common.confirmDelete"), danger: true, confirmText: t("common.delete") })) {
      await run(() => deleteContact(accountId, row.id));
    }
  };
  const anonymise = async (row: ContactRow) => {
    if (await confirm({ message: t("rodo.confirmMessage"), danger: true, confirmText: t("rodo.confirmButton") })) {
      await run(() => anonymizeContact(accountId, row.id), "rodo.anonymized");
    }
  };
  const exportAll = () =>
    run(async () => exportToExcel("contacts", t("contacts.title"), contactSheetRows(await listContacts(accountId), t)));

  const dash = (v: string | null) => (v ? <span translate="no">{v}</span> : "—");
  const columns: Column<ContactRow>[] = [
    { key: "type", header: t("contacts.type"), render: (r) => <span className={`pill ${TYPE_PILL[r.type] ?? "pill-inprogress"}`}>{t(`contacts.type_${r.type}`)}</span> },
    ...(canViewScoring
      ? [{
          key: "tier", header: t("customerScoring.tier"), width: 90, sortValue: (r: ContactRow) => scores.get(r.id)?.score ?? -1,
          render: (r: ContactRow) => {
            const score = scores.get(r.id);
            if (!score) return <span className="pill tier-standard">—</span>;
            return (
              <span className={`pill tier-pill tier-${score.tier}`} title={t("contacts.scoreTooltip", { score: formatNumber(score.score, 0, i18n.language) })}>
                {t(`customerScoring.${score.tier}`)}
              </span>
            );
          },
        }]
      : []),
    { key: "company_name", header: t("contacts.companyName"), render: (r) => dash(r.company_name) },
    { key: "contact_name", header: t("contacts.contactName"), render: (r) => dash(r.contact_name) },
    { key: "email", header: t("contacts.email"), render: (r) => dash(r.email) },
    { key: "phone", header: t("contacts.phone"), render: (r) => dash(r.phone) },
    { key: "city", header: t("contacts.city"), render: (r) => dash(r.city) },
    { key: "total_orders", header: t("contacts.totalOrders"), className: "num", render: (r) => formatCount(r.total_orders, i18n.language) },
    { key: "total_revenue", header: t("contacts.totalRevenue"), className: "num", render: (r) => formatCurrency(r.total_revenue, "PLN", i18n.language) },
    {
      key: "actions", header: t("common.actions"), width: 140, sortable: false,
      render: (r) => canEdit && (
        <div className="row-actions">
          <button type="button" className="icon-btn" title={t("contacts.edit")} aria-label={t("contacts.edit")} onClick={() => setDialog({ editing: r })}><Pencil size={14} aria-hidden="true" /></button>
          <button type="button" className="icon-btn danger" title={t("common.delete")} aria-label={t("common.delete")} onClick={() => remove(r)}><Trash2 size={14} aria-hidden="true" /></button>
          <button type="button" className="icon-btn danger" title={t("rodo.deleteAnonymize")} aria-label={t("rodo.deleteAnonymize")} onClick={() => anonymise(r)}><UserX size={14} aria-hidden="true" /></button>
        </div>
      ),
    },
  ];

  const actions = (
    <div className="sales-toolbar">
      <select aria-label={t("contacts.type")} style={{ width: 130 }} value={type} onChange={(e) => setType(e.target.value)}>
        {FILTERS.map((f) => <option key={f} value={f}>{f === "all" ? t("contacts.typeAll") : t(`contacts.type_${f}`)}</option>)}
      </select>
      <input className="search-input" type="search" aria-label={t("common.search")} placeholder={t("common.search")} value={search} onChange={(e) => setSearch(e.target.value)} />
      <button type="button" className="btn" onClick={exportAll} disabled={rows.length === 0}>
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
  if (loading && rows.length === 0) body = <Skeleton variant="line" count={8} />;
  else if (shown.length === 0) {
    const first = canEdit && rows.length === 0 && (
      <button type="button" className="btn btn-primary" onClick={() => setDialog({ editing: null })}><Plus size={14} aria-hidden="true" /> {t("contacts.empty.action")}</button>
    );
    body = <EmptyState title={t("contacts.empty.title")} hint={t("contacts.empty.hint")} action={first || undefined} />;
  }
  else {
    body = (
      <DataTable
        key={epoch} columns={columns} rows={shown} rowKey={(r) => r.id} pageSize={Math.max(shown.length, 1)} virtualHeight={640}
        selectable={canEdit} onSelectionChange={setSelected}
        bulkActions={canEdit && selected.length > 0 ? (
          <BulkActionBar
            selectedCount={selected.length} selectedIds={selected}
            actions={[{ id: "delete", label: t("bulk.delete"), variant: "danger", requiresConfirm: true }]}
            onAction={(_action, ids) => runContactsBulkDelete(accountId, ids)}
            onClear={clearSelection}
            onSettled={() => {
              clearSelection();
              void load();
            }}
          />
        ) : undefined}
      />
    );
  }
  return (
    <div className="sales-page">
      <PageHeader title={t("contacts.title")} subtitle={t("contacts.subtitle")} actions={actions} />
      {body}
      <ContactDialog
        open={!!dialog} accountId={accountId} editing={dialog?.editing ?? null} cities={cities} sources={sources}
        onClose={() => setDialog(null)}
        onSaved={() => {
          setDialog(null);
          void load();
        }}
      />
    </div>
  );
}
