import { useCallback, useEffect, useRef, useState } from "react";

export interface LoadedPage<T> {
  items: T[];
  total: number;
}

/**
 * Loads one page while `enabled`, again whenever `fetchPage` changes (new
 * filters or page). Only the answer of the latest load is kept, so an older
 * one that arrives late cannot overwrite it.
 */
export function useLatestPage<T>(fetchPage: () => Promise<LoadedPage<T>>, enabled: boolean, label: string) {
  const [rows, setRows] = useState<T[]>([]);
  const [total, setTotal] = useState(0);
  const [loading, setLoading] = useState(false);
  const latest = useRef(0);

  const reload = useCallback(async () => {
    const ticket = ++latest.current;
    setLoading(true);
    try {
      const result = await fetchPage();
      if (ticket !== latest.current) return;
      setRows(result.items);
      setTotal(result.total);
    } catch (error) {
      console.error(`[${label}] load error:`, error);
    } finally {
      setLoading(false);
    }
  }, [fetchPage, label]);

  useEffect(() => {
    if (enabled) void reload();
  }, [enabled, reload]);

  return { rows, total, loading, reload };
}
