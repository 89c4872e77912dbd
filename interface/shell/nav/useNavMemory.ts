import { useCallback, useEffect, useState } from "react";
import { useLocation } from "react-router";
import { describePath, readFavorites, readRecentItems, recordRecentItem, writeFavorites, type RecentItem } from "./recentItems";

export function useFavorites(userId: string | null | undefined) {
  const [favorites, setFavorites] = useState<string[]>(() => (userId ? readFavorites(userId) : []));
  useEffect(() => setFavorites(userId ? readFavorites(userId) : []), [userId]);

  const toggleFavorite = useCallback(
    (moduleId: string) => {
      if (!userId) return;
      const current = readFavorites(userId);
      const next = current.includes(moduleId) ? current.filter((id) => id !== moduleId) : [...current, moduleId];
      writeFavorites(userId, next);
      setFavorites(next);
    },
    [userId],
  );
  const isFavorite = useCallback((moduleId: string) => favorites.includes(moduleId), [favorites]);
  const getFavorites = useCallback(() => (userId ? readFavorites(userId) : []), [userId]);
  return { favorites, toggleFavorite, isFavorite, getFavorites };
}

/** Records every change of the route path (except "" and "/login") as a recent item. */
export function useRecentItems() {
  const { pathname } = useLocation();
  const [recentItems, setRecentItems] = useState<RecentItem[]>(readRecentItems);

  useEffect(() => {
    if (pathname === "" || pathname === "/login") return;
    setRecentItems(recordRecentItem({ ...describePath(pathname), path: pathname }));
  }, [pathname]);

  const trackVisit = useCallback((item: Omit<RecentItem, "visitedAt"> & { visitedAt?: string }) => {
    setRecentItems(recordRecentItem(item));
  }, []);
  return { recentItems, trackVisit, getRecent: readRecentItems };
}
