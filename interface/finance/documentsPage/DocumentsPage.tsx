// The documents page: the account's invoices, warehouse notes, pro formas and
// quotes; printing, saving, deleting, bulk status changes, quote conversion
// and, with e-invoicing on, KSeF sends, acknowledgements and received invoices.
import { useCallback, useLayoutEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { BarChart3, ClipboardList, Plus } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices/ToastProvider";
import { PageHeader } from "../../shell/components/PageHeader";
import { Tabs } from "../../shell/components/Tabs";
import { Skeleton } from "../../shell/components/Skeleton";
import { lazyComponent } from "../../shell/components/lazyComponent";
import { EmptyState } from "../../shell/components/EmptyState";
import { Modal } from "../../shell/components/Modal";
import { readTabParam } from "../../shell/components/tabUrl";
import { readKsefFlag } from "../../shell/nav/useKsefFlag";
import { failureText as errorText } from "../../shell/components/useSavingAction";
import { getUserActiveCurrencies, type DocumentRecord } from "../documents";
import { isEmpty, loadDocumentLists, type DocumentListKey, type DocumentLists, type ListPage } from "../documentLists";
import { todayIso } from "../financeDates";
import type { FormType } from "../issueDocument";
import { invoiceColumns, proformaColumns, quoteColumns, type ColumnContext } from "./documentColumns";
import { DocumentSection, InvoiceSection } from "./DocumentSections";
import { ReceivedInvoices } from "./ReceivedInvoices";
import { useDocumentActions } from "./useDocumentActions";
import { RatelessNotice } from "./RatelessNotice";
import type { RatelessDocument } from "../documentRates";
import "../../sales/salesPages.css";
import "../financePages.css";

const DocumentsWarehouseTab = lazyComponent(() => import("./DocumentsWarehouseTab"), <Skeleton variant="line" count={6} />);
// The dialogs are fetched, and drawn, when they open: a closed one has nothing to show or read.
const DocumentForm = lazyComponent(() => import("./DocumentForm").then((m) => ({ default: m.DocumentForm })));
const QuoteTierDialog = lazyComponent(() => import("./QuoteTierDialog").then((m) => ({ default: m.QuoteTierDialog })));
const EnterRateDialog = lazyComponent(() => import("./EnterRateDialog").then((m) => ({ default: m.EnterRateDialog })));
const TABS = ["invoices", "warehouse", "proformas", "quotes"] as const;
// Warehouse notes are shown by the register (its own tab, with its own reads): the page needs
// only how many there are, for its empty state.
const SIZE_ONLY: readonly DocumentListKey[] = ["PZ", "WZ", "RW", "PW"];

export default function DocumentsPage() {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const { canAccess, canCreate } = usePermissions();
  const toast = useToast();
  const accountId = user?.id ?? null;
  const [tab, setTab] = useState(() => (TABS as readonly string[]).includes(readTabParam() ?? "") ? (readTabParam() as string) : "invoices");
  const [data, setData] = useState<DocumentLists | null>(null);
  const [loading, setLoading] = useState(true);
  const [pages, setPages] = useState<Partial<Record<DocumentListKey, ListPage>>>({});
  const [ksef, setKsef] = useState(false);
  const [currencies, setCurrencies] = useState<readonly string[]>(["PLN", "EUR", "USD"]);
  const [form, setForm] = useState<FormType | null>(null);
  // The pro forma an invoice form opens on, when a pro forma's row opened it.
  const [formProforma, setFormProforma] = useState<string | null>(null);
  const openForm = useCallback((type: FormType, proformaId: string | null = null) => {
    setFormProforma(proformaId);
    setForm(type);
  }, []);
  const [changes, setChanges] = useState(0);
  const [rating, setRating] = useState<RatelessDocument | null>(null);
  // The register is loaded on its first display and kept afterwards.
  const [warehouseOpened, setWarehouseOpened] = useState(tab === "warehouse");
  const chooseTab = (id: string) => {
    setTab(id);
    if (id === "warehouse") setWarehouseOpened(true);
  };
  const canEdit = canAccess("documents", "edit");
  const mayCreate = canCreate && canEdit;

  // The page's reads go out as it is committed, not after the shell's own effects of the visit
  // (the old page's removal, the sidebar): the host answers while those run.
  useLayoutEffect(() => {
    if (!accountId) return;
    readKsefFlag(accountId).then(setKsef, () => setKsef(false));
    getUserActiveCurrencies(accountId).then(setCurrencies, () => undefined);
  }, [accountId]);

  const load = useCallback(async () => {
    if (!accountId) return;
    setLoading(true);
    try {
      setData(await loadDocumentLists(accountId, pages, { ksef, sizeOnly: SIZE_ONLY }));
    } catch (error) {
      console.error("[DocumentsPage] load error:", error);
      toast.error(errorText(error, t));
    } finally {
      setLoading(false);
    }
  }, [accountId, pages, ksef]); // eslint-disable-line react-hooks/exhaustive-deps -- toast and t are stable
  useLayoutEffect(() => {
    void load();
  }, [load, changes]);

  const actions = useDocumentActions(accountId ?? "", load, (id) => data?.quoteDetails.get(id)?.valid_until ?? null,
    (id) => data?.quoteLinks.get(id)?.doc_number ?? null);
  const today = todayIso();
  const context: ColumnContext = useMemo(() => ({
    t, language: i18n.language, ksef, sending: actions.progress !== null, canCreate: mayCreate, canEdit, data, today,
    actions: { ...actions, invoiceProforma: (proforma: DocumentRecord) => openForm("FV", proforma.id) },
  }), [t, i18n.language, ksef, actions, mayCreate, canEdit, data, today, openForm]);
  if (!accountId) return null;

  const pager = (key: DocumentListKey) => ({
    page: pages[key]?.page ?? 1, pageSize: pages[key]?.pageSize ?? 50, total: data?.lists[key].total ?? 0,
    onPageChange: (page: number) => setPages((p) => ({ ...p, [key]: { page, pageSize: p[key]?.pageSize ?? 50 } })),
    onPageSizeChange: (pageSize: number) => setPages((p) => ({ ...p, [key]: { page: 1, pageSize } })),
  });
  const rowsOf = (key: DocumentListKey) => data?.lists[key].rows ?? [];
  const proformaSection = (
    <DocumentSection title={t("documents.proforma.tabLabel")} icon={ClipboardList} rows={rowsOf("PRO")} columns={proformaColumns(context)} pager={pager("PRO")}
      action={mayCreate && <button type="button" className="btn" onClick={() => openForm("PRO")}><Plus size={14} aria-hidden="true" /> {t("documents.proforma.newButton")}</button>} />
  );
  const quoteSection = <DocumentSection title={t("documents.quote.tabLabel")} icon={BarChart3} rows={rowsOf("QUOTE")} columns={quoteColumns(context)} pager={pager("QUOTE")} />;

  let first;
  if (loading && !data) first = <Skeleton variant="line" count={8} />;
  else if (!data || isEmpty(data.lists)) {
    first = <EmptyState illustration={<span className="doc-empty-mark" aria-hidden="true" translate="no">VAT</span>} title={t("documents.empty.title")} hint={t("documents.empty.hint")} />;
  } else {
    first = (
      // Each tab holds the kind it names: warehouse notes are in the register, pro formas and quotes in their own tabs.
      <div className="doc-sections">
        <InvoiceSection context={context} rows={rowsOf("invoices")} pager={pager("invoices")} columns={invoiceColumns(context)} actions={actions}
          onChanged={() => setChanges((c) => c + 1)} />
        {ksef && <ReceivedInvoices rows={data.received} onDownload={actions.download} />}
      </div>
    );
  }

  const header = (
    <div className="sales-toolbar">
      {canEdit && <button type="button" className="btn" onClick={() => openForm("PZ")}><Plus size={14} aria-hidden="true" /> PZ</button>}
      {canEdit && <button type="button" className="btn" onClick={() => openForm("WZ")}><Plus size={14} aria-hidden="true" /> WZ</button>}
      {mayCreate && <button type="button" className="btn" onClick={() => openForm("PRO")}><Plus size={14} aria-hidden="true" /> {t("documents.proforma.newButton")}</button>}
      {canEdit && <button type="button" className="btn btn-primary" onClick={() => openForm("FV")}><Plus size={14} aria-hidden="true" /> {t("documents.newInvoice")}</button>}
    </div>
  );
  return (
    <div className="sales-page documents-page">
      <PageHeader title={t("documents.title")} subtitle={t("documents.subtitle")} actions={header} />
      <RatelessNotice docs={data?.rateless ?? []} canEdit={canEdit} busy={actions.fetchingRates} onFetch={(ids) => void actions.fetchRates(ids)} onEnter={setRating} />
      {actions.progress && <p className="ksef-progress" role="status">{t("ksef.actions.sending")}: {actions.progress.current}/{actions.progress.total}</p>}
      <Tabs
        activeTab={tab} onTabChange={chooseTab}
        tabs={[
          { id: "invoices", label: t("documents.invoice") }, { id: "warehouse", label: t("documents.warehouseTab") },
          // Their tables hold nothing of their own, so they are drawn only while shown: the first visit draws one table, not three.
          { id: "proformas", label: t("documents.proforma.tabLabel"), keepMounted: false }, { id: "quotes", label: t("documents.quote.tabLabel"), keepMounted: false },
        ]}
      >
        {first}
        {warehouseOpened ? <DocumentsWarehouseTab changes={changes} onChanged={() => setChanges((c) => c + 1)} /> : null}
        {proformaSection}
        {quoteSection}
      </Tabs>
      {form && (
        <DocumentForm type={form} baseProformaId={formProforma} accountId={accountId} proformas={rowsOf("PRO")} currencies={currencies} onClose={() => setForm(null)}
          onIssued={() => {
            setForm(null);
            setChanges((c) => c + 1);
          }} />
      )}
      {actions.tierChoice && <QuoteTierDialog choice={actions.tierChoice} onClose={actions.closeTierChoice} onConvert={actions.convertTier} />}
      {rating && (
        <EnterRateDialog doc={rating} accountId={accountId} onClose={() => setRating(null)}
          onSaved={() => {
            setRating(null);
            setChanges((c) => c + 1);
          }} />
      )}
      <Modal open={!!actions.upo} size="lg" title={t("documents.upoTitle")} onClose={actions.closeUpo}>
        <pre className="upo-text">{actions.upo?.content}</pre>
      </Modal>
    </div>
  );
}
