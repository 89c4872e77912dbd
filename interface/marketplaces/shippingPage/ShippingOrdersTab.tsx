// The account's orders with their address and newest label; a label per
// row, an address check, and the selection for a batch.
import { useMemo } from "react";
import { useTranslation } from "react-i18next";
import { MapPin, Tag } from "lucide-react";
import { useLatest } from "../../shell/components/useLatest";
import { formatCurrency, formatDate } from "../../shell/format";
import { textsOnce } from "../../shell/i18n/textsOnce";
import { DataTable } from "../../shell/table/DataTable";
import type { Column, ServerPagination } from "../../shell/table/types";
import { buildTrackingUrl, carrierNames, isCarrier } from "../shipping/shippingRules";
import type { ShippingOrderRow } from "../shipping/shippingQueries";
import { orderName, orderStatusText } from "../../sales/orders";

// No order status is "shipped" yet; "delivered" is the other one a parcel reaches.
const SENT = new Set(["shipped", "delivered"]);

export interface ShippingOrdersTabProps {
  rows: ShippingOrderRow[];
  pager: ServerPagination;
  canEdit: boolean;
  epoch: number;
  onSelectionChange(ids: string[]): void;
  onLabel(row: ShippingOrderRow): void;
  onAddress(row: ShippingOrderRow): void;
}

export function ShippingOrdersTab({ rows, pager, canEdit, epoch, onSelectionChange, onLabel, onAddress }: ShippingOrdersTabProps) {
  const { t, i18n } = useTranslation();
  // Made again only when the language or the rights change: a keystroke in the search box draws
  // no row again. The row buttons call the page's latest handlers.
  const handlers = useLatest({ onLabel, onAddress });
  const columns = useMemo((): Column<ShippingOrderRow>[] => {
    const text = textsOnce(t);
    const status = textsOnce((s) => orderStatusText(s, text));
    return [
      { key: "order_number", header: t("shipping.orderNumber"), render: (r) => <span translate="no">{orderName(r)}</span> },
      { key: "customer_name", header: t("shipping.customer"), render: (r) => <span translate="no">{r.customer_name}</span> },
      { key: "status", header: t("shipping.status"), render: (r) => <span className={`mp-badge ${SENT.has(r.status) ? "mp-badge-success" : "mp-badge-muted"}`}>{status(r.status)}</span> },
      { key: "carrier", header: t("shipping.carrier"), render: (r) => (isCarrier(r.carrier) ? carrierNames[r.carrier] : "—") },
      {
        key: "tracking", header: t("shipping.tracking"), sortable: false,
        render: (r) => (r.tracking_number && isCarrier(r.carrier)
          ? <a href={buildTrackingUrl(r.carrier, r.tracking_number)} target="_blank" rel="noopener noreferrer" translate="no">{r.tracking_number}</a>
          : "—"),
      },
      { key: "total_amount", header: t("shipping.amount"), className: "num", render: (r) => formatCurrency(r.total_amount, "PLN", i18n.language) },
      { key: "created_at", header: t("shipping.date"), render: (r) => formatDate(r.created_at, i18n.language) },
      {
        key: "actions", header: t("common.actions"), sortable: false, width: 100,
        render: (r) => (
          <div className="row-actions">
            <button type="button" className="icon-btn" title={text("shipping.generateLabel")} aria-label={text("shipping.generateLabel")} disabled={!canEdit || r.label_created === 1} onClick={() => handlers.current.onLabel(r)}>
              <Tag size={14} aria-hidden="true" />
            </button>
            <button type="button" className="icon-btn" title={text("shipping.validateAddress")} aria-label={text("shipping.validateAddress")} onClick={() => handlers.current.onAddress(r)}>
              <MapPin size={14} aria-hidden="true" />
            </button>
          </div>
        ),
      },
    ];
  }, [t, i18n, canEdit, handlers]);
  return (
    <DataTable key={epoch} columns={columns} rows={rows} rowKey={(r) => r.id} selectable onSelectionChange={onSelectionChange} serverPagination={pager} empty={t("common.empty")} />
  );
}
