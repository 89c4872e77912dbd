// A tab's listings: the table with each listing's price hint and effective
// fee, the empty card, and the fee override dialog.
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { DataTable } from "../../shell/table/DataTable";
import { EmptyState } from "../../shell/components/EmptyState";
import type { Column, ServerPagination } from "../../shell/table/types";
import { useToast } from "../../shell/notices/ToastProvider";
import { formatCurrency } from "../../shell/format";
import { errorText } from "../types";
import { listingStatusText } from "../listingStatus";
import { EditFeeDialog } from "./EditFeeDialog";
import { FeeBadge } from "./FeeBadge";
import { listingCurrency, listingPriceHint, presetFeeOf, resolveListingFee, type FeePresetLike } from "./listingFees";
import { setListingFeeOverride, type ListingRow } from "./marketplacesQueries";

export interface ListingsSectionProps {
  userId: string;
  platform: string;
  listings: ListingRow[];
  pager: ServerPagination;
  /** The latest read of the listings failed. */
  failed: boolean;
  presets: FeePresetLike[];
  defaultPct: number;
  emptyHint: string;
  canEdit: boolean;
  onChanged(): void;
}

export function ListingsSection({ userId, platform, listings, pager, failed, presets, defaultPct, emptyHint, canEdit, onChanged }: ListingsSectionProps) {
  const { t, i18n } = useTranslation();
  const toast = useToast();
  const [editing, setEditing] = useState<ListingRow | null>(null);
  const money = (value: number, currency: string) => formatCurrency(value, currency, i18n.language);

  const price = (row: ListingRow) => {
    const currency = listingCurrency(row.currency);
    const shown = money(row.price, currency);
    const hint = listingPriceHint(row, platform);
    if (!hint) return shown;
    const net = money(hint.payout.netPln, "PLN");
    const title = t("marketplaces.priceFeeHint", { pct: hint.feePct, fee: money(hint.payout.feeForeign, currency), net });
    return (
      <span title={title}>
        {shown} <small className="mp-muted">≈ {t("marketplaces.priceNet", { net })}</small>
      </span>
    );
  };
  const columns: Column<ListingRow>[] = [
    { key: "title", header: t("marketplaces.offerTitle"), render: (r) => <span translate="no">{r.title}</span> },
    { key: "model_name", header: t("printJobs.model"), render: (r) => (r.model_name ? <span translate="no">{r.model_name}</span> : "—") },
    { key: "price", header: t("common.price"), className: "num", render: price },
    { key: "quantity", header: t("common.quantity"), className: "num", render: (r) => r.quantity },
    { key: "status", header: t("common.status"), render: (r) => <span className={`pill ${r.status === "active" ? "pill-finished" : "pill-planned"}`}>{listingStatusText(r.status, t)}</span> },
    {
      key: "fee", header: t("marketplaces.effective_fee"), width: 110, sortable: false,
      render: (r) => {
        const fee = resolveListingFee(r, presets, defaultPct);
        return (
          <button type="button" className="mp-fee-button" title={t("marketplaces.edit_fee_override_title")} disabled={!canEdit} onClick={() => setEditing(r)}>
            <FeeBadge feePct={fee.feePct} source={fee.source} />
          </button>
        );
      },
    },
    { key: "external_id", header: "ID", render: (r) => <small className="mp-muted" translate="no">{r.external_id || "—"}</small> },
  ];

  const write = async (feePct: number | null) => {
    if (!editing) return;
    try {
      await setListingFeeOverride(userId, editing.id, feePct);
    } catch (error) {
      toast.error(errorText(error));
      throw error;
    }
    toast.success(t("common.success"));
    setEditing(null);
    onChanged();
  };

  return (
    <>
      {failed ? <EmptyState title={t("common.listReadFailed")} /> : pager.total === 0 ? (
        <section className="mp-card mp-empty">
          <h3>{t("marketplaces.noListings")}</h3>
          <p className="mp-muted">{emptyHint}</p>
        </section>
      ) : (
        <DataTable columns={columns} rows={listings} rowKey={(r) => r.id} serverPagination={pager} />
      )}
      <EditFeeDialog
        open={editing !== null} listingTitle={editing?.title ?? ""} currentOverride={editing?.fee_override ?? null}
        presetPct={presetFeeOf(platform, presets)} defaultPct={defaultPct}
        onClose={() => setEditing(null)} onSave={(pct) => write(pct)} onUseDefault={() => write(null)}
      />
    </>
  );
}
