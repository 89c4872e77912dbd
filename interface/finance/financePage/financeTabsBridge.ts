// The e-invoicing issue's sync and JPK tabs, looked up by their file names so
// the finance page shows them when they exist and a plain notice until then.
import type { ComponentType } from "react";

export interface MutationProps {
  lastMutation: number;
  onMutate(): void;
}

type TabModule = Record<string, ComponentType<MutationProps>>;
const modules = import.meta.glob<TabModule>(["../**/AccountingSyncTab.tsx", "../**/JpkExportTab.tsx"]);

/** The tab component exported under `name`, or null when its module is not part of this build. */
export async function loadFinanceTab(name: "AccountingSyncTab" | "JpkExportTab"): Promise<ComponentType<MutationProps> | null> {
  const path = Object.keys(modules).find((p) => p.endsWith(`/${name}.tsx`));
  if (!path) return null;
  const module = await modules[path]();
  return module[name] ?? module.default ?? null;
}
