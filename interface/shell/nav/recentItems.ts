// Recently visited paths and favourite modules, kept on the device.
export const RECENT_KEY = "quorvane_recent_items";
export const RECENT_LIMIT = 20;
export const FAVORITES_PREFIX = "quorvane_favorites_";

export interface RecentItem {
  module: string;
  label: string;
  path: string;
  visitedAt: string;
}

function parseList(text: string | null): unknown[] {
  if (!text) return [];
  try {
    const value = JSON.parse(text);
    return Array.isArray(value) ? value : [];
  } catch {
    return [];
  }
}

function isRecentItem(value: unknown): value is RecentItem {
  const v = value as RecentItem;
  return !!v && typeof v === "object" && typeof v.path === "string" && typeof v.label === "string";
}

/** The stored recent items, newest first; anything unreadable counts as none. */
export function readRecentItems(): RecentItem[] {
  try {
    return parseList(localStorage.getItem(RECENT_KEY)).filter(isRecentItem);
  } catch {
    return [];
  }
}

/** The module key and label a path is recorded under. */
export function describePath(path: string): { module: string; label: string } {
  const bare = path.replace(/^\//, "");
  const module = bare.replace(/-/g, "_").split("/")[0] || "dashboard";
  const label = bare
    ? bare.replace(/-/g, " ").replace(/(^|\s)(\S)/g, (_m, space: string, ch: string) => space + ch.toUpperCase())
    : "Dashboard";
  return { module, label };
}

/** Puts the item first, drops older entries of its path, keeps 20 and stores them. */
export function recordRecentItem(item: Omit<RecentItem, "visitedAt"> & { visitedAt?: string }, now: Date = new Date()): RecentItem[] {
  const entry: RecentItem = { ...item, visitedAt: item.visitedAt ?? now.toISOString() };
  const next = [entry, ...readRecentItems().filter((r) => r.path !== entry.path)].slice(0, RECENT_LIMIT);
  try {
    localStorage.setItem(RECENT_KEY, JSON.stringify(next));
  } catch {
    // A full or refused storage only costs the history.
  }
  return next;
}

export function readFavorites(userId: string): string[] {
  try {
    return parseList(localStorage.getItem(FAVORITES_PREFIX + userId)).filter((x): x is string => typeof x === "string");
  } catch {
    return [];
  }
}

export function writeFavorites(userId: string, ids: string[]): void {
  try {
    localStorage.setItem(FAVORITES_PREFIX + userId, JSON.stringify(ids));
  } catch {
    // Ignored: the list stays in memory for this session.
  }
}
