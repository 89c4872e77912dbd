// Several catalog modules share a page ("/schedule" holds three, "/printer-monitor" two), so the
// sidebar lights one entry only: the one whose route and tab match the address.
import type { CatalogModule } from "./moduleCatalog";

function routeParts(route: string): { path: string; tab: string | null } {
  const [path, query = ""] = route.split("?");
  return { path: path!, tab: new URLSearchParams(query).get("tab") };
}

/**
 * The id of the one entry to light for the address, from `modules` in the order the sidebar
 * draws them. An entry fits when its route is the path and it names no tab or the address's
 * tab. Of those: the entry the user chose (`chosen`, carried with the navigation); else the
 * page's own module (`owner`, the permission key of the route shown); else the first. A tab
 * that an entry leads to stays the page's own (the queue tab is the schedule's, though the
 * nesting entry opens it) unless that entry was chosen.
 */
export function activeModuleId(
  modules: readonly CatalogModule[],
  pathname: string,
  search: string,
  chosen?: string,
  owner?: string,
): string | undefined {
  const tab = new URLSearchParams(search).get("tab");
  const fitting = modules.filter((m) => {
    const route = routeParts(m.route);
    return route.path === pathname && (route.tab === null || route.tab === tab);
  });
  return (fitting.find((m) => m.id === chosen) ?? fitting.find((m) => m.id === owner) ?? fitting[0])?.id;
}

/** The navigation state that tells the sidebar which of several entries of one page was chosen. */
export interface NavChoice {
  module?: string;
}

export function chosenModule(state: unknown): string | undefined {
  const module = (state as NavChoice | null)?.module;
  return typeof module === "string" ? module : undefined;
}
