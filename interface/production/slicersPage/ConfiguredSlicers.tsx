// The detected candidates and the account's configured slicers with their versions.
import { useTranslation } from "react-i18next";
import { Check, Pencil, Trash2, X } from "lucide-react";
import { DataTable } from "../../shell/table/DataTable";
import type { Column } from "../../shell/table/types";
import { SLICER_TYPE_LABELS } from "../slicerSetup";
import type { SlicerConfig } from "../slicerRuns";

export function DetectedSlicers({ candidates, onAdd, canEdit }: { candidates: SlicerConfig[]; onAdd(c: SlicerConfig): void; canEdit: boolean }) {
  const { t } = useTranslation();
  if (candidates.length === 0) return null;
  return (
    <section className="prod-card" aria-label={t("slicers.detected")}>
      <h2>{t("slicers.detected")}</h2>
      <ul className="prod-list">
        {candidates.map((c) => (
          <li key={c.id} className="prod-row">
            <strong translate="no">{c.name}</strong>
            <span className="prod-path" translate="no">{c.executablePath}</span>
            {canEdit && <button type="button" className="btn" onClick={() => onAdd(c)}>{t("slicers.addCandidate")}</button>}
          </li>
        ))}
      </ul>
    </section>
  );
}

export interface ConfiguredSlicersProps {
  configs: SlicerConfig[];
  versions: Map<string, string | null>;
  canEdit: boolean;
  canDelete: boolean;
  onEdit(c: SlicerConfig): void;
  onDelete(c: SlicerConfig): void;
}

export function ConfiguredSlicers({ configs, versions, canEdit, canDelete, onEdit, onDelete }: ConfiguredSlicersProps) {
  const { t } = useTranslation();
  const columns: Column<SlicerConfig>[] = [
    { key: "type", header: t("slicers.type"), render: (c) => <span translate="no">{SLICER_TYPE_LABELS[c.type]}</span> },
    { key: "name", header: t("slicers.name"), render: (c) => <span translate="no">{c.name}</span> },
    { key: "executablePath", header: t("slicers.path"), render: (c) => <span className="prod-path" translate="no">{c.executablePath}</span> },
    {
      key: "version", header: t("slicers.version"), sortable: false,
      render: (c) => (versions.has(c.id) ? <span translate="no">{versions.get(c.id) ?? "—"}</span> : <span className="prod-note">{t("slicers.versionPending")}</span>),
    },
    {
      key: "enabled", header: t("slicers.enabled"), width: 80,
      render: (c) => (c.enabled
        ? <Check size={16} className="prod-ok" aria-label={t("common.yes")} />
        : <X size={16} className="prod-no" aria-label={t("common.no")} />),
    },
    {
      key: "actions", header: t("common.actions"), width: 120, sortable: false,
      render: (c) => (
        <div className="prod-actions">
          {canEdit && <button type="button" className="prod-icon-btn" title={t("slicers.edit")} aria-label={t("slicers.edit")} onClick={() => onEdit(c)}><Pencil size={14} aria-hidden="true" /></button>}
          {canDelete && <button type="button" className="prod-icon-btn danger" title={t("common.delete")} aria-label={t("common.delete")} onClick={() => onDelete(c)}><Trash2 size={14} aria-hidden="true" /></button>}
        </div>
      ),
    },
  ];
  return (
    <section className="prod-card" aria-label={t("slicers.configured")}>
      <h2>{t("slicers.configured")}</h2>
      {configs.length === 0 ? (
        <div>
          <p>{t("slicers.noSlicers")}</p>
          <p className="prod-note">{t("slicers.detectHint")}</p>
        </div>
      ) : (
        <DataTable columns={columns} rows={configs} rowKey={(c) => c.id} pageSize={Math.max(configs.length, 1)} />
      )}
    </section>
  );
}
