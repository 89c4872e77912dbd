import { useCallback, useState } from "react";
import { useTranslation } from "react-i18next";
import { usePermissions } from "../permissions/usePermissions";
import { formatDateTime } from "../format";
import { queryAuditLog, type AuditItem } from "../audit/auditLog";
import type { ChangedField } from "../audit/auditQueue";
import { DataTable, type Column } from "../table";
import { SkeletonLines } from "./ChannelParts";
import { useLatestPage } from "./useLatestPage";
import { auditWords } from "./auditWords";

const PAGE_SIZE = 50;
const OPERATIONS = ["create", "update", "delete"] as const;

function shown(value: unknown): string {
  if (value === undefined || value === null) return "∅";
  return typeof value === "string" ? value : JSON.stringify(value);
}

/** The first two changed fields as "field: old → new", joined by "; "; `name` words a field. */
export function describeChanges(fields: ChangedField[], name: (field: string) => string = (f) => f): string {
  if (fields.length === 0) return "—";
  return fields
    .slice(0, 2)
    .map((f) => `${name(f.field)}: ${shown(f.oldValue)} → ${shown(f.newValue)}`)
    .join("; ");
}

export function ActivityChannel({ active }: { active: boolean }) {
  const { t, i18n } = useTranslation();
  const { canAccess } = usePermissions();
  // The log holds every account's actions, so it is shown only to those whose level admits it.
  const allowed = canAccess("audit_log", "view");
  const [moduleFilter, setModuleFilter] = useState("");
  const [operation, setOperation] = useState("");
  const [page, setPage] = useState(1);
  const fetchPage = useCallback(
    () => queryAuditLog({ module: moduleFilter, operation, page, pageSize: PAGE_SIZE }),
    [moduleFilter, operation, page],
  );
  const { rows, total, loading } = useLatestPage(fetchPage, active && allowed, "AuditLogChannel");

  if (!allowed) return <p className="muted">{t("common.noPermission")}</p>;

  const words = auditWords(i18n);
  const columns: Column<AuditItem>[] = [
    {
      key: "timestamp",
      header: t("auditLogPage.date"),
      className: "activity-date",
      render: (r) => formatDateTime(r.timestamp, i18n.language),
    },
    { key: "module", header: t("auditLogPage.module"), render: (r) => words.module(r.module) },
    { key: "operation", header: t("auditLogPage.operation"), render: (r) => words.operation(r.operation) },
    {
      key: "changes",
      header: t("auditLogPage.changes"),
      className: "activity-changes",
      render: (r) => <span translate="no">{describeChanges(r.changedFields, words.field)}</span>,
    },
  ];

  return (
    <div className="drawer-channel activity-channel" data-testid="activity-channel">
      <div className="drawer-filters">
        <input
          className="drawer-filter-text"
          value={moduleFilter}
          aria-label={t("auditLogPage.module")}
          placeholder={t("auditLogPage.filterModule")}
          onChange={(e) => (setModuleFilter(e.target.value), setPage(1))}
        />
        <select className="drawer-filter-choice" value={operation} onChange={(e) => (setOperation(e.target.value), setPage(1))} aria-label={t("auditLogPage.operation")}>
          <option value="">{t("auditLogPage.allOperations")}</option>
          {OPERATIONS.map((op) => (
            <option key={op} value={op}>
              {words.operation(op)}
            </option>
          ))}
        </select>
      </div>
      {loading && rows.length === 0 ? (
        <SkeletonLines count={6} />
      ) : (
        <DataTable<AuditItem>
          columns={columns}
          rows={rows}
          rowKey={(r) => r.id}
          empty={t("common.empty")}
          serverPagination={{ page, pageSize: PAGE_SIZE, total, onPageChange: setPage }}
        />
      )}
    </div>
  );
}
