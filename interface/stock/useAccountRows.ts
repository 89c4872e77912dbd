// Reads a list for the account again whenever one of its inputs changes; a
// reply that a newer read overtook is dropped.
import { useCallback, useEffect, useRef, useState } from "react";

export function useAccountRows<T>(read: () => Promise<T>, initial: T, deps: readonly unknown[], onError: (error: unknown) => void) {
  const [data, setData] = useState<T>(initial);
  const [loading, setLoading] = useState(true);
  const latest = useRef(0);
  const readRef = useRef(read);
  readRef.current = read;
  const onErrorRef = useRef(onError);
  onErrorRef.current = onError;

  const reload = useCallback(async () => {
    const run = ++latest.current;
    setLoading(true);
    try {
      const next = await readRef.current();
      if (run === latest.current) setData(next);
    } catch (error) {
      if (run === latest.current) onErrorRef.current(error);
    } finally {
      if (run === latest.current) setLoading(false);
    }
  }, []);

  useEffect(() => {
    void reload();
    // eslint-disable-next-line react-hooks/exhaustive-deps -- the caller names what a new read depends on
  }, deps);
  return { data, loading, reload };
}
