// The journal of sales from stock, page by page, with corrections and deletion.
import { useCallback, useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { Link } from "react-router";
import { Download, Pencil, Trash2 } from "lucide-react";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices/ToastProvider";
import { useConfirm } from "../../shell/notices/ConfirmProvider";
import { PageHeader } from "../../shell/components/PageHeader";
import { Skeleton } from "../../shell/components/Skeleton";
import { EmptyState } from "../../shell/components/EmptyState";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { exportToExcel } from "../../shell/spreadsheet/exportWorkbook";
import { formatCount, formatCurrency, formatDate, formatNumber } from "../../shell/format";
import { deleteSale, hasStockToSell, listSales, SALE_ORDER, saleMargin, type SaleListRow } from "../salesRegister";
import { sortableKeys, type ListSort } from "../../shell/data/listOrder";
import { ReceiptIllustration } from "../salesIllustrations";
import { errorText } from "../errorText";
import { SaleDialog } from "./SaleDialog";
import { SALE_EXPORT_WIDTHS, saleSheetRows } from "./salesExport";
import "../salesPages.css";

export default function SalesPage() {
  const { t, i18n } = useTranslation();
  const { user } = useAuth();
  const { canAccess } = usePermissions();
  const toast = useToast();
  const { confirm } = useConfirm();
  const accountId = user?.id ?? null;
  const [rows, setRows] = useState<SaleListRow[]>([]);
  const [counted, setCounted] = useState({ total: 0, more: false });
  const [sort, setSort] = useState<ListSort | null>(null);
  const [page, setPage] = useState(1);
  const [pageSize, setPageSize] = useState(50);
  const [loading, setLoading] = useState(true);
  const [search, setSearch] = useState("");
  const [editing, setEditing] = useState<SaleListRow | null>(null);
  // Whether the stock page has a piece to sell; null until known for the empty register.
  const [stockToSell, setStockToSell] = useState<boolean | null>(null);
  const latest = useRef(0);
  const canEdit = canAccess("sales", "edit");
  const canSell = canAccess("stock", "edit");
  const emptyRegister = !loading && rows.length === 0 && !search.trim();

  const load = useCallback(async () => {
    if (!accountId) return;
    const run = ++latest.current;
    setLoading(true);
    try {
      const result = await listSales(accountId, page, pageSize, { search, sort });
      if (run !== latest.current) return;
      setRows(result.rows);
      setCounted({ total: result.total, more: result.more ?? false });
    } catch (error) {
      if (run === latest.current) toast.error(errorText(error, t));
    } finally {
      if (run === latest.current) setLoading(false);
    }
  }, [accountId, page, pageSize, search, sort]); // eslint-disable-line react-hooks/exhaustive-deps -- the notice texts do not reload the list

  useEffect(() => {
    void load();
  }, [load]);

  // The empty register leads to the stock page's sale only when the stock page has something to sell.
  useEffect(() => {
    if (!emptyRegister) return setStockToSell(null);
    if (!accountId || !canSell) return setStockToSell(false);
    let live = true;
    hasStockToSell(accountId).then((found) => live && setStockToSell(found), () => live && setStockToSell(false));
    return () => {
      live = false;
    };
  }, [accountId, emptyRegister, canSell]);

  if (!accountId) return null;

  const remove = async (row: SaleListRow) => {
    if (!(await confirm({ message: t("common.confirmDelete"), danger: true, confirmText: t("common.delete") }))) return;
    try {
      await deleteSale(accountId, row.id);
      await load();
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };
  const exportPage = async () => {
    try {
      await exportToExcel("sales", t("sales.title"), saleSheetRows(rows, t), SALE_EXPORT_WIDTHS);
    } catch (error) {
      toast.error(errorText(error, t));
    }
  };

  const dash = (v: string | null) => (v ? <span translate="no">{v}</span> : "—");
  const columns: Column<SaleListRow>[] = [
    { key: "sold_at", header: t("sales.soldAt"), render: (r) => formatDate(r.sold_at, i18n.language) },
    { key: "model_name", header: t("sales.model"), render: (r) => dash(r.model_name) },
    { key: "customer_name", header: t("sales.customer"), render: (r) => dash(r.customer_name) },
    { key: "channel", header: t("sales.channel"), render: (r) => dash(r.channel) },
    {
      key: "quantity", header: t("sales.quantity"), className: "num",
      render: (r) => (r.corrected ? <span className="sale-corrected" title={t("sales.correctedFigures")}>{formatCount(r.quantity, i18n.language)}*</span> : formatCount(r.quantity, i18n.language)),
    },
    { key: "unit_price", header: t("sales.unitPrice"), className: "num", render: (r) => formatCurrency(r.unit_price, r.currency || "PLN", i18n.language) },
    { key: "total_price", header: t("sales.totalPrice"), className: "num", render: (r) => formatCurrency(r.total_price, r.currency || "PLN", i18n.language) },
    {
      key: "profit", header: t("sales.profit"), className: "num",
      render: (r) => <span className={r.profit >= 0 ? "money-pos" : "money-neg"}>{formatCurrency(r.profit, "PLN", i18n.language)}</span>,
    },
    {
      key: "margin", header: t("sales.margin"), className: "num", sortValue: (r) => saleMargin(r),
      render: (r) => {
        const margin = saleMargin(r);
        return margin === null ? "—" : `${formatNumber(margin, 1, i18n.language)}%`;
      },
    },
    {
      key: "actions", header: t("common.actions"), width: 110, sortable: false,
      render: (r) => canEdit && (
        <div className="row-actions">
          <button type="button" className="icon-btn" title={t("sales.edit")} aria-label={t("sales.edit")} onClick={() => setEditing(r)}><Pencil size={14} aria-hidden="true" /></button>
          <button type="button" className="icon-btn danger" title={t("common.delete")} aria-label={t("common.delete")} onClick={() => remove(r)}><Trash2 size={14} aria-hidden="true" /></button>
        </div>
      ),
    },
  ];

  const actions = (
    <div className="sales-toolbar">
      <input className="search-input" type="search" aria-label={t("common.search")} placeholder={t("common.search")} value={search} onChange={(e) => { setSearch(e.target.value); setPage(1); }} />
      <button type="button" className="btn" onClick={exportPage} disabled={rows.length === 0}>
        <Download size={14} aria-hidden="true" /> {t("common.exportXlsx")}
      </button>
    </div>
  );
  let body;
  // The empty state waits for the stock answer, so that its action does not appear after it.
  if ((loading && rows.length === 0) || (emptyRegister && stockToSell === null)) body = <Skeleton variant="line" count={8} />;
  else if (rows.length === 0) {
    // A sale is recorded where the goods are: the stock page's sale.
    const firstSale = emptyRegister && stockToSell && (
      <Link className="btn btn-primary" to="/stock" state={{ module: "stock" }}>{t("sales.empty.sellFromStock")}</Link>
    );
    body = <EmptyState illustration={<ReceiptIllustration />} title={t("sales.empty.title")} hint={t("sales.empty.hint")} action={firstSale || undefined} />;
  }
  else {
    body = (
      <DataTable
        columns={columns} rows={rows} rowKey={(r) => r.id}
        serverPagination={{
          page, pageSize, ...counted, onPageChange: setPage, onPageSizeChange: (size) => { setPageSize(size); setPage(1); },
          sort: { by: sort, keys: sortableKeys(SALE_ORDER), onChange: setSort },
        }}
      />
    );
  }
  return (
    <div className="sales-page">
      <PageHeader title={t("sales.title")} subtitle={t("sales.subtitle")} actions={actions} />
      {body}
      <SaleDialog
        accountId={accountId} sale={editing} onClose={() => setEditing(null)}
        onSaved={() => {
          setEditing(null);
          void load();
        }}
      />
    </div>
  );
}
