import { useTranslation } from "react-i18next";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { pageSkuMappings, SKU_MAPPING_ORDER, type SkuMappingRow } from "./mappingsQueries";
import { usePagedRows } from "../../shell/components/usePagedRows";
import { EmptyState } from "../../shell/components/EmptyState";
import { ListStatus } from "../../shell/components/ListStatus";
import { useReadFailureNotice } from "../../shell/notices/useReadFailureNotice";

export const capitalised = (text: string) => (text ? text[0].toUpperCase() + text.slice(1) : text);

/** The account's SKU mappings, filtered by the header's search. */
export function SkuMappingsTab({ userId, search, epoch }: { userId: string; search: string; epoch: number }) {
  const { t } = useTranslation();
  const readFailed = useReadFailureNotice();
  const { rows, pager, reading, failed } = usePagedRows(
    (page, size, sort) => pageSkuMappings(userId, search, page, size, sort), [userId, search], epoch, SKU_MAPPING_ORDER, readFailed,
  );
  const columns: Column<SkuMappingRow>[] = [
    { key: "marketplace", header: t("marketplaces.selectPlatform"), render: (r) => capitalised(r.marketplace) },
    { key: "external_sku", header: t("marketplaces.externalSku", "Marketplace SKU"), render: (r) => <span translate="no">{r.external_sku}</span> },
    { key: "model_name", header: t("marketplaces.mappedModel", "Quorvane Model"), render: (r) => (r.model_name ? <span translate="no">{r.model_name}</span> : "—") },
  ];
  return (
    <>
      <ListStatus reading={reading} />
      {failed ? <EmptyState title={t("common.listReadFailed")} /> : <DataTable columns={columns} rows={rows} rowKey={(r) => r.id} serverPagination={pager} empty={t("common.empty")} />}
    </>
  );
}
