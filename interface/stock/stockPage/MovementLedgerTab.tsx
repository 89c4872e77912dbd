// The movement ledger: filters, server-side pages with items and warehouses by name, an
// item's history with its balance, the export and corrections.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices/ToastProvider";
import { Skeleton } from "../../shell/components/Skeleton";
import { EmptyState } from "../../shell/components/EmptyState";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { formatDateTime, formatNumber } from "../../shell/format";
import { errorText } from "../../shell/notices/errorText";
import {
  exportMovements, ledgerNames, movementTypes, noLedgerNames, queryMovements, type MovementFilter, type MovementRecord, type MovementType,
} from "../../production/stockLedger";
import { useAccountRows } from "../useAccountRows";
import { CorrectionDialog } from "./CorrectionDialog";
import { ItemHistory } from "./ItemHistory";

export interface MovementLedgerTabProps {
  accountId: string;
  preFilterWarehouseId?: string;
  lastMutation: number;
  onMutate(): void;
}

const PAGE_SIZE = 100;
export const shortId = (id: string | null) => (id ? id.slice(0, 8) : "—");

export function MovementLedgerTab({ accountId, preFilterWarehouseId, lastMutation, onMutate }: MovementLedgerTabProps) {
  const { t, i18n } = useTranslation();
  const toast = useToast();
  const { canAccess } = usePermissions();
  const [filter, setFilter] = useState<MovementFilter>({ warehouseId: preFilterWarehouseId });
  const [page, setPage] = useState(1);
  const [item, setItem] = useState<{ id: string; name: string } | null>(null);
  const [correcting, setCorrecting] = useState(false);
  const allowed = canAccess("stock", "view");
  const empty = { items: [] as MovementRecord[], total: 0, page: 1, pageSize: PAGE_SIZE, totalPages: 0, names: noLedgerNames() };
  const { data, loading, reload } = useAccountRows(
    async () => {
      if (!allowed) return empty;
      const movements = await queryMovements(accountId, filter, page, PAGE_SIZE);
      return { ...movements, names: await ledgerNames(accountId, movements.items) };
    }, empty,
    [accountId, filter, page, lastMutation, allowed],
    (error) => console.error("[MovementLedgerTab] load error:", error),
  );

  if (!allowed) return <EmptyState title={t("common.noPermission")} />;
  if (item) return <ItemHistory accountId={accountId} itemId={item.id} itemName={item.name} lastMutation={lastMutation} onBack={() => setItem(null)} />;

  const change = (patch: Partial<MovementFilter>) => {
    setFilter((f) => ({ ...f, ...patch }));
    setPage(1);
  };
  const text = (v: string | undefined) => (v && v.trim() ? v.trim() : undefined);
  const runExport = async () => {
    try {
      const result = await exportMovements(accountId, filter, t);
      if (result.fileName) toast.success(t("common.success"));
    } catch (error) {
      toast.error(errorText(error, t) || t("common.errorNoReason"));
    }
  };

  // An item or warehouse deleted since keeps the start of its id: the movement still names what it moved.
  const itemName = (id: string) => data.names.items.get(id) ?? shortId(id);
  const warehouseName = (id: string | null) => (id ? data.names.warehouses.get(id) ?? shortId(id) : "—");
  const columns: Column<MovementRecord>[] = [
    { key: "timestamp", header: t("common.date"), render: (m) => formatDateTime(m.timestamp, i18n.language) },
    { key: "movementType", header: t("movementLedgerPage.type"), render: (m) => t(`movementLedgerPage.type_${m.movementType}`) },
    {
      key: "itemId", header: t("movementLedgerPage.item"),
      render: (m) => <button type="button" className="btn-link" translate="no" onClick={() => setItem({ id: m.itemId, name: itemName(m.itemId) })}>{itemName(m.itemId)}</button>,
    },
    { key: "quantity", header: t("movementLedgerPage.quantity"), className: "num", render: (m) => formatNumber(m.quantity, 2, i18n.language) },
    { key: "sourceWarehouseId", header: t("movementLedgerPage.source"), render: (m) => <span translate="no">{warehouseName(m.sourceWarehouseId)}</span> },
    { key: "destWarehouseId", header: t("movementLedgerPage.dest"), render: (m) => <span translate="no">{warehouseName(m.destWarehouseId)}</span> },
    { key: "notes", header: t("common.notes"), render: (m) => (m.notes ? <span translate="no">{m.notes}</span> : "—") },
  ];
  return (
    <div className="stock-tab" data-testid="movement-list">
      <div className="stock-filters">
        <input aria-label={t("movementLedgerPage.filterItem")} placeholder={t("movementLedgerPage.filterItem")} value={filter.itemId ?? ""}
          onChange={(e) => change({ itemId: text(e.target.value) })} />
        <input aria-label={t("movementLedgerPage.filterWarehouse")} placeholder={t("movementLedgerPage.filterWarehouse")} value={filter.warehouseId ?? ""}
          onChange={(e) => change({ warehouseId: text(e.target.value) })} />
        <select aria-label={t("movementLedgerPage.type")} value={filter.movementType ?? ""}
          onChange={(e) => change({ movementType: (e.target.value || undefined) as MovementType | undefined })}>
          <option value="">{t("movementLedgerPage.allTypes")}</option>
          {movementTypes.map((type) => <option key={type} value={type}>{t(`movementLedgerPage.type_${type}`)}</option>)}
        </select>
        <input type="date" aria-label={t("movementLedgerPage.dateFrom")} value={filter.dateFrom ?? ""} onChange={(e) => change({ dateFrom: text(e.target.value) })} />
        <input type="date" aria-label={t("movementLedgerPage.dateTo")} value={filter.dateTo ?? ""} onChange={(e) => change({ dateTo: text(e.target.value) })} />
        {canAccess("stock", "edit") && (
          <button type="button" className="btn" onClick={() => setCorrecting(true)}>{t("movementLedgerPage.correction")}</button>
        )}
        <button type="button" className="btn" onClick={() => void runExport()}>{t("common.exportXlsx")}</button>
      </div>
      {loading && data.items.length === 0 ? <Skeleton variant="line" count={6} />
        : data.total === 0 ? <EmptyState title={t("common.empty")} />
          : (
            <DataTable columns={columns} rows={data.items} rowKey={(m) => m.id}
              serverPagination={{ page, pageSize: PAGE_SIZE, total: data.total, onPageChange: setPage }} />
          )}
      <CorrectionDialog accountId={accountId} open={correcting} onClose={() => setCorrecting(false)}
        onDone={() => {
          setCorrecting(false);
          void reload();
          onMutate();
        }} />
    </div>
  );
}
