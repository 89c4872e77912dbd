// The library as a grid of cards with mesh thumbnails, or as a table.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Box, Eye, Pencil, Send, Trash2 } from "lucide-react";
import { DataTable } from "../../shell/table/DataTable";
import { TablePager } from "../../shell/table/TablePager";
import type { Column, ServerPagination } from "../../shell/table/types";
import { formatCurrency } from "../../shell/format";
import type { ModelMapping, ModelRow } from "../models";
import { ModelCategoryChips } from "./ModelCategoryChips";

export type ModelAction = "edit" | "delete" | "preview" | "slicer" | "rd";

export interface ModelLibraryProps {
  models: ModelRow[];
  mappings: Map<string, ModelMapping[]>;
  view: "grid" | "list";
  canEdit: boolean;
  thumbnail(path: string): Promise<string | null>;
  /** The page of the library shown: cards and rows are read one page at a time. */
  pager: ServerPagination;
  onAction(action: ModelAction, model: ModelRow): void;
}

function Thumbnail({ model, read }: { model: ModelRow; read(path: string): Promise<string | null> }) {
  const [src, setSrc] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    if (model.stl_path) void read(model.stl_path).then((s) => live && setSrc(s));
    return () => {
      live = false;
    };
  }, [model.stl_path, read]);
  return src ? <img className="model-thumb" src={src} alt="" /> : <div className="model-thumb model-thumb-empty"><Box size={40} aria-hidden="true" /></div>;
}

export function ModelLibrary({ models, mappings, view, canEdit, thumbnail, pager, onAction }: ModelLibraryProps) {
  const { t, i18n } = useTranslation();
  const money = (v: number) => formatCurrency(v, "PLN", i18n.language);
  const button = (action: ModelAction, m: ModelRow, label: string, icon: React.ReactNode, extra = "") => (
    <button type="button" className={`stock-icon-btn ${extra}`} title={label} aria-label={label} onClick={() => onAction(action, m)}>{icon}</button>
  );
  if (view === "grid") {
    return (
      <>
        <div className="model-grid">
          {models.map((m) => (
            <article key={m.id} className="model-card" aria-label={m.name} data-model-id={m.id}>
              <Thumbnail model={m} read={thumbnail} />
              <strong translate="no">{m.name}</strong>
              <span className="muted" translate="no">{m.category ?? "—"}</span>
              <span>{money(m.default_price)}</span>
              <div className="stock-row-actions">
                {m.stl_path && button("preview", m, t("models.preview3d"), <Eye size={14} aria-hidden="true" />)}
                {canEdit && button("edit", m, t("models.edit"), <Pencil size={14} aria-hidden="true" />)}
                {canEdit && button("delete", m, t("common.delete"), <Trash2 size={14} aria-hidden="true" />, "danger")}
              </div>
            </article>
          ))}
        </div>
        <TablePager page={pager.page} pages={Math.max(1, Math.ceil(pager.total / pager.pageSize))} total={pager.total} onPage={pager.onPageChange}
          pageSize={pager.pageSize} onPageSizeChange={pager.onPageSizeChange} />
      </>
    );
  }
  const columns: Column<ModelRow>[] = [
    { key: "name", header: t("models.name"), render: (m) => <span translate="no">{m.name}</span> },
    { key: "sku", header: t("models.sku"), render: (m) => (m.sku ? <span translate="no">{m.sku}</span> : "—") },
    { key: "category", header: t("models.category"), render: (m) => (m.category ? <span translate="no">{m.category}</span> : "—") },
    { key: "default_price", header: t("models.defaultPrice"), className: "num", render: (m) => money(m.default_price) },
    {
      key: "stl", header: t("models.stlFile"), sortable: false,
      render: (m) => (m.stl_path ? <button type="button" className="btn-link" onClick={() => onAction("preview", m)}>{t("models.preview3d")}</button> : "—"),
    },
    { key: "categories", header: t("models.marketplaceCategories"), sortable: false, render: (m) => <ModelCategoryChips mappings={mappings.get(m.id) ?? []} compact /> },
    {
      key: "actions", header: t("common.actions"), sortable: false, width: 150,
      render: (m) => canEdit && (
        <div className="stock-row-actions">
          {button("rd", m, t("ipBox.logTime"), <span aria-hidden="true">🧪</span>)}
          {m.stl_path && button("slicer", m, t("models.sendToSlicer"), <Send size={14} aria-hidden="true" />)}
          {button("edit", m, t("models.edit"), <Pencil size={14} aria-hidden="true" />)}
          {button("delete", m, t("common.delete"), <Trash2 size={14} aria-hidden="true" />, "danger")}
        </div>
      ),
    },
  ];
  return <DataTable columns={columns} rows={models} rowKey={(m) => m.id} rowProps={(m) => ({ "data-model-id": m.id })} pageSize={pager.pageSize} serverPagination={pager} />;
}
