// The picker's tree over the cached categories (read by level, then name),
// and its search: the first 50 nodes whose name or path holds the text.
import type { CategoryNode } from "../types";

export interface TreeNode extends CategoryNode {
  children: TreeNode[];
}

export const SEARCH_LIMIT = 50;

/** Roots and children in read order; a node whose parent was not read is a root. */
export function buildCategoryTree(nodes: readonly CategoryNode[]): { roots: TreeNode[]; byId: Map<string, TreeNode> } {
  const byId = new Map<string, TreeNode>();
  const all = nodes.map((node) => ({ ...node, children: [] as TreeNode[] }));
  for (const node of all) if (!byId.has(node.externalId)) byId.set(node.externalId, node);
  const roots: TreeNode[] = [];
  for (const node of all) {
    const parent = node.parentId ? byId.get(node.parentId) : undefined;
    if (parent && parent !== node) parent.children.push(node);
    else roots.push(node);
  }
  return { roots, byId };
}

/** Null for a blank text (the tree shows); else the first matches in read order. */
export function searchCategoryNodes(nodes: readonly CategoryNode[], text: string): CategoryNode[] | null {
  const needle = text.trim().toLowerCase();
  if (!needle) return null;
  const found: CategoryNode[] = [];
  for (const node of nodes) {
    if (node.name.toLowerCase().includes(needle) || node.fullPath.toLowerCase().includes(needle)) {
      found.push(node);
      if (found.length === SEARCH_LIMIT) break;
    }
  }
  return found;
}

/** A node has an expander when it has children, or is no leaf whose children were never loaded. */
export const hasExpander = (node: TreeNode, loaded: ReadonlySet<string>) =>
  node.children.length > 0 || (!node.isLeaf && !loaded.has(node.externalId));
