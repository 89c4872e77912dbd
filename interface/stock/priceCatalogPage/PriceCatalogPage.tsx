// The price list of the account's models: category, currency and search
// filters, the price history panel, a printed list and a spreadsheet.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { FileSpreadsheet, History, Printer } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { useToast } from "../../shell/notices/ToastProvider";
import { PageHeader } from "../../shell/components/PageHeader";
import { Skeleton } from "../../shell/components/Skeleton";
import { EmptyState } from "../../shell/components/EmptyState";
import { SidePanel } from "../../shell/components/SidePanel";
import { CurrencyPicker } from "../../shell/components/CurrencyPicker";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { formatCurrency } from "../../shell/format";
import { errorText } from "../../shell/notices/errorText";
import { printHtml } from "../../finance/printHtml";
import { saveTableFile } from "../../finance/saveTableFile";
import {
  CATALOG_ORDER, CATALOG_SHEET_WIDTHS, catalogCategoryNames, catalogCurrency, catalogTexts, convert, listCatalog, listCatalogPage, priceListHtml,
  priceListSheetRows, shownPrice, type CatalogCurrency, type CatalogRow,
} from "../priceCatalog";
import { sortableKeys, type ListSort } from "../../shell/data/listOrder";
import { useAccountRows } from "../useAccountRows";
import { PriceHistoryPanel } from "./PriceHistoryPanel";
import "../stockPages.css";

const PLN: CatalogCurrency = { code: "PLN", rate: 1, rateDate: null, missingRate: false };

export default function PriceCatalogPage() {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const toast = useToast();
  const [category, setCategory] = useState("");
  const [search, setSearch] = useState("");
  const [chosen, setChosen] = useState("PLN");
  const [currency, setCurrency] = useState<CatalogCurrency>(PLN);
  const [panel, setPanel] = useState<{ open: boolean; model: CatalogRow | null }>({ open: false, model: null });
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(50);
  const [sort, setSort] = useState<ListSort | null>(null);
  // One page of the list at a time; the printed list and the sheet read every row the filters keep.
  const empty = { rows: [] as CatalogRow[], total: 0 };
  const { data: listed, loading } = useAccountRows(() => (user ? listCatalogPage(user.id, { category, search }, page, pageSize, sort) : Promise.resolve(empty)), empty,
    [user?.id, category, search, page, pageSize, sort], (error) => toast.error(errorText(error, t)));
  const categories = useAccountRows(() => (user ? catalogCategoryNames(user.id) : Promise.resolve([])), [] as string[], [user?.id], () => undefined).data;
  const rows = listed.rows;
  const filtered = Boolean(category || search.trim());
  useEffect(() => {
    let live = true;
    catalogCurrency(chosen).then((c) => live && setCurrency(c), () => live && setCurrency({ ...PLN, missingRate: chosen !== "PLN" }));
    return () => {
      live = false;
    };
  }, [chosen]);
  if (!user) return null;

  const money = (pln: number) => formatCurrency(convert(pln, currency), currency.code, i18n.language);
  const columns: Column<CatalogRow>[] = [
    { key: "name", header: t("catalog.name"), render: (r) => <span translate="no">{r.name}</span> },
    { key: "sku", header: t("catalog.sku"), render: (r) => (r.sku ? <span translate="no">{r.sku}</span> : "—") },
    { key: "category", header: t("catalog.category"), render: (r) => (r.category ? <span translate="no">{r.category}</span> : "—") },
    { key: "min_price", header: t("catalog.minPrice"), className: "num", render: (r) => (r.min_price > 0 ? money(r.min_price) : "—") },
    { key: "catalog_price", header: t("catalog.catalogPrice"), className: "num", sortValue: shownPrice, render: (r) => <strong>{money(shownPrice(r))}</strong> },
    { key: "default_price", header: t("catalog.defaultPrice"), className: "num", render: (r) => money(r.default_price) },
    { key: "stock_qty", header: t("stock.quantity"), className: "num", render: (r) => (r.stock_qty > 0 ? r.stock_qty : <span className="muted">0</span>) },
  ];
  const texts = catalogTexts(i18n.language);
  const matching = () => listCatalog(user.id, { category, search });
  const print = () => void matching().then((all) => printHtml(texts.title, priceListHtml(all, i18n.language, currency)), (error) => toast.error(errorText(error, t)));
  const saveSheet = async () => {
    try {
      if (await saveTableFile(texts.base, texts.sheet, priceListSheetRows(await matching(), i18n.language), CATALOG_SHEET_WIDTHS)) toast.success(t("common.success"));
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };

  const actions = (
    <div className="stock-toolbar">
      {categories.length > 0 && (
        <select className="stock-search" aria-label={t("catalog.category")} value={category} onChange={(e) => { setCategory(e.target.value); setPage(1); }}>
          <option value="">{t("catalog.allCategories")}</option>
          {categories.map((c) => <option key={c} value={c}>{c}</option>)}
        </select>
      )}
      <CurrencyPicker value={chosen} onChange={setChosen} showRate={chosen !== "PLN"} label={t("currencies.label")} />
      <input className="stock-search search-input" type="search" aria-label={t("common.search")} placeholder={t("common.search")} value={search} onChange={(e) => { setSearch(e.target.value); setPage(1); }} />
      <button type="button" className="btn" onClick={() => setPanel((p) => (p.model ? { ...p, open: true } : { open: !p.open, model: null }))}>
        <History size={14} aria-hidden="true" /> {t("catalog.priceHistory")}
      </button>
      <button type="button" className="btn" onClick={print} disabled={listed.total === 0}><Printer size={14} aria-hidden="true" /> PDF</button>
      <button type="button" className="btn" onClick={() => void saveSheet()} disabled={listed.total === 0}><FileSpreadsheet size={14} aria-hidden="true" /> Excel</button>
    </div>
  );
  let body;
  if (loading && rows.length === 0) body = <Skeleton variant="line" count={8} />;
  else if (rows.length === 0) body = <EmptyState title={t(filtered ? "stock.noMatches" : "catalog.empty")} />;
  else {
    body = (
      <DataTable columns={columns} rows={rows} rowKey={(r) => r.id} onRowClick={(r) => setPanel({ open: true, model: r })} pageSize={pageSize}
        serverPagination={{
          page, pageSize, total: listed.total, onPageChange: setPage, onPageSizeChange: (size) => { setPageSize(size); setPage(1); },
          sort: { by: sort, keys: sortableKeys(CATALOG_ORDER), onChange: setSort },
        }} />
    );
  }
  return (
    <div className="stock-page">
      <PageHeader title={t("catalog.title")} subtitle={t("catalog.subtitle")} actions={actions} />
      {currency.missingRate && <p className="field-hint" role="status">{t("catalog.noRateKeptPln", { currency: chosen })}</p>}
      {body}
      <SidePanel isOpen={panel.open} onClose={() => setPanel((p) => ({ ...p, open: false }))}
        title={panel.model ? `${t("catalog.priceHistory")}: ${panel.model.name}` : t("catalog.priceHistory")}>
        <PriceHistoryPanel entityId={panel.model?.id ?? null} entityType={panel.model ? "model" : null} />
      </SidePanel>
    </div>
  );
}
