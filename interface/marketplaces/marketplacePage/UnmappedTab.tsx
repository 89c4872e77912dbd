// Imported order items with no model, and the dialog that maps their SKU to one.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { useToast } from "../../shell/notices/ToastProvider";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { useSavingSubmit } from "../connectionUi/useSavingSubmit";
import { listAccountModels, pageUnmappedItems, resolveUnmapped, UNMAPPED_ORDER, type UnmappedItem } from "./mappingsQueries";
import { capitalised } from "./SkuMappingsTab";
import { usePagedRows } from "../../shell/components/usePagedRows";
import { EmptyState } from "../../shell/components/EmptyState";
import { ListStatus } from "../../shell/components/ListStatus";
import { useReadFailureNotice } from "../../shell/notices/useReadFailureNotice";

export interface UnmappedTabProps {
  userId: string;
  canEdit: boolean;
  epoch: number;
  /** Reloads the mappings and the unmapped items. */
  onResolved(): void;
}

export function UnmappedTab({ userId, canEdit, epoch, onResolved }: UnmappedTabProps) {
  const { t } = useTranslation();
  const readFailed = useReadFailureNotice();
  const toast = useToast();
  const { rows, pager, reading, failed } = usePagedRows(
    (page, size, sort) => pageUnmappedItems(userId, page, size, sort), [userId], epoch, UNMAPPED_ORDER, readFailed,
  );
  const [models, setModels] = useState<{ id: string; name: string }[]>([]);
  const [resolving, setResolving] = useState<UnmappedItem | null>(null);
  const [modelId, setModelId] = useState("");
  useEffect(() => {
    listAccountModels(userId).then(setModels, () => undefined);
  }, [userId, epoch]);
  const { saving, submit } = useSavingSubmit(modelId, async (chosen) => {
    if (!resolving || !chosen) return;
    await resolveUnmapped(userId, resolving, chosen);
    setResolving(null);
    toast.success(t("common.success"));
    onResolved();
  });

  const columns: Column<UnmappedItem>[] = [
    { key: "marketplace", header: t("marketplaces.selectPlatform"), render: (r) => capitalised(r.marketplace) },
    { key: "sku", header: t("marketplaces.externalSku", "Marketplace SKU"), render: (r) => <span translate="no">{r.sku ?? "—"}</span> },
    { key: "name", header: t("marketplaces.productName", "Product Name"), render: (r) => <span translate="no">{r.name ?? "—"}</span> },
    { key: "order_external_id", header: t("marketplaces.orderId", "Order ID"), render: (r) => <span translate="no">{r.order_external_id ?? "—"}</span> },
    {
      key: "actions", header: t("common.actions"), width: 120, sortable: false,
      render: (r) => (
        <button type="button" className="btn btn-primary btn-sm" disabled={!canEdit} onClick={() => { setModelId(""); setResolving(r); }}>
          {t("marketplaces.resolve", "Resolve")}
        </button>
      ),
    },
  ];
  const footer = <ModalSaveFooter onCancel={() => setResolving(null)} saving={saving || !modelId} />;
  return (
    <>
      <ListStatus reading={reading} />
      {failed ? <EmptyState title={t("common.listReadFailed")} /> : <DataTable columns={columns} rows={rows} rowKey={(r) => r.order_item_id} serverPagination={pager} empty={t("common.empty")} />}
      <Modal open={resolving !== null} title={t("marketplaces.resolveUnmapped", "Resolve Unmapped Product")} onClose={() => setResolving(null)} onSubmit={submit} footer={footer}>
        <div className="mp-form">
          <label className="mp-field">{t("marketplaces.externalSku", "Marketplace SKU")}<input disabled value={resolving?.sku ?? ""} /></label>
          <label className="mp-field">{t("marketplaces.productName", "Product Name")}<input disabled value={resolving?.name ?? ""} /></label>
          <label className="mp-field">{t("marketplaces.selectPlatform")}<input disabled value={resolving?.marketplace ?? ""} /></label>
          <label className="mp-field">{t("marketplaces.mapToModel", "Map to Quorvane Model")}
            <select name="model" value={modelId} onChange={(e) => setModelId(e.target.value)}>
              <option value="">{t("marketplaces.selectModel", "— Select model —")}</option>
              {models.map((m) => <option key={m.id} value={m.id}>{m.name}</option>)}
            </select>
          </label>
        </div>
      </Modal>
    </>
  );
}
