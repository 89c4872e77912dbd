// A tree and a search over the cached categories of one platform and
// marketplace, loading the whole tree or one node's children on demand.
import { useCallback, useEffect, useMemo, useState } from "react";
import { useTranslation } from "react-i18next";
import { ChevronDown, ChevronRight, FolderTree, Loader2, RefreshCw } from "lucide-react";
import { readCachedTree } from "../categoryStore";
import { errorText, type CategoryNode } from "../types";
import { buildCategoryTree, hasExpander, searchCategoryNodes, type TreeNode } from "./categoryTree";

export interface CategoryTreePickerProps {
  platform: string;
  marketplaceId?: string;
  selectedCategoryId: string | null;
  onSelect(node: CategoryNode): void;
  onLoadTree(): Promise<unknown>;
  onLoadChildren(externalId: string): Promise<unknown>;
}

export function CategoryTreePicker({ platform, marketplaceId = "default", selectedCategoryId, onSelect, onLoadTree, onLoadChildren }: CategoryTreePickerProps) {
  const { t } = useTranslation();
  const [nodes, setNodes] = useState<CategoryNode[]>([]);
  const [search, setSearch] = useState("");
  const [expanded, setExpanded] = useState<Set<string>>(new Set());
  const [loading, setLoading] = useState<Set<string>>(new Set());
  const [loaded, setLoaded] = useState<Set<string>>(new Set());
  const [loadingTree, setLoadingTree] = useState(false);
  const [failure, setFailure] = useState<string | null>(null);

  const read = useCallback(async () => {
    try {
      setNodes(await readCachedTree(platform, marketplaceId));
    } catch (error) {
      setFailure(errorText(error));
    }
  }, [platform, marketplaceId]);
  useEffect(() => {
    void read();
  }, [read]);

  const { roots } = useMemo(() => buildCategoryTree(nodes), [nodes]);
  const found = useMemo(() => searchCategoryNodes(nodes, search), [nodes, search]);
  const selected = nodes.find((n) => n.externalId === selectedCategoryId) ?? null;

  const loadTree = async () => {
    setLoadingTree(true);
    setFailure(null);
    try {
      await onLoadTree();
    } catch (error) {
      setFailure(errorText(error));
    } finally {
      setLoadingTree(false);
      await read();
    }
  };
  const toggle = async (node: TreeNode) => {
    const id = node.externalId;
    if (expanded.has(id)) {
      setExpanded((s) => new Set([...s].filter((x) => x !== id)));
      return;
    }
    setExpanded((s) => new Set(s).add(id));
    if (node.isLeaf || node.children.length > 0 || loaded.has(id)) return;
    setLoading((s) => new Set(s).add(id));
    setFailure(null);
    try {
      await onLoadChildren(id);
    } catch (error) {
      setFailure(errorText(error));
    } finally {
      setLoaded((s) => new Set(s).add(id));
      setLoading((s) => new Set([...s].filter((x) => x !== id)));
      await read();
    }
  };

  const loadButton = (withText: boolean) => (
    <button type="button" className={withText ? "btn" : "icon-btn"} title={t("marketplaces.loadCategoryTree")} aria-label={t("marketplaces.loadCategoryTree")} disabled={loadingTree} onClick={loadTree}>
      <RefreshCw size={14} className={loadingTree ? "spin" : undefined} aria-hidden="true" /> {withText && t("marketplaces.loadCategoryTree")}
    </button>
  );
  const failureLine = failure && <p className="mp-danger" role="alert">{failure}</p>;
  if (nodes.length === 0) {
    return (
      <div className="mp-picker mp-picker-empty">
        <FolderTree size={20} aria-hidden="true" /> <span>{t("marketplaces.noCategories")}</span>
        {loadButton(true)}
        {failureLine}
      </div>
    );
  }

  const row = (node: TreeNode) => {
    const open = expanded.has(node.externalId);
    const isSelected = node.externalId === selectedCategoryId;
    return (
      <li key={node.externalId}>
        <div className={isSelected ? "mp-picker-row selected" : "mp-picker-row"} style={{ paddingLeft: node.level * 16 + 6 }}
          role="treeitem" aria-selected={isSelected} aria-expanded={hasExpander(node, loaded) ? open : undefined} onClick={() => onSelect(node)}>
          {hasExpander(node, loaded) ? (
            <button type="button" className="mp-expander" aria-label={node.name} onClick={(e) => { e.stopPropagation(); void toggle(node); }}>
              {loading.has(node.externalId) ? <Loader2 size={12} className="spin" aria-hidden="true" /> : open ? <ChevronDown size={12} aria-hidden="true" /> : <ChevronRight size={12} aria-hidden="true" />}
            </button>
          ) : <span className="mp-expander" />}
          <span translate="no">{node.name}</span>
          {node.isLeaf && <small className="mp-leaf">leaf</small>}
        </div>
        {open && node.children.length > 0 && <ul role="group">{node.children.map(row)}</ul>}
      </li>
    );
  };
  return (
    <div className="mp-picker">
      {selected && <div className="mp-picker-selected">{t("marketplaces.selectedCategory")}: <span translate="no">{selected.fullPath}</span></div>}
      <div className="mp-picker-search">
        <input type="search" value={search} aria-label={t("marketplaces.searchCategories")} placeholder={t("marketplaces.searchCategories")} onChange={(e) => setSearch(e.target.value)} />
        {loadButton(false)}
      </div>
      <div className="mp-picker-box">
        {found === null ? (
          <ul role="tree" aria-label={t("marketplaces.selectCategory")}>{roots.map(row)}</ul>
        ) : found.length === 0 ? (
          <p className="mp-muted">{t("common.empty")}</p>
        ) : (
          <ul className="mp-picker-found">
            {found.map((node) => (
              <li key={node.externalId}>
                <button type="button" className={node.externalId === selectedCategoryId ? "mp-picker-row selected" : "mp-picker-row"} onClick={() => onSelect(node)} translate="no">{node.fullPath}</button>
              </li>
            ))}
          </ul>
        )}
      </div>
      {failureLine}
    </div>
  );
}
