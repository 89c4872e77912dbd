// Live 3D previews are few at a time: the web view keeps a limited number of
// WebGL contexts and drops the oldest past it. A row draws its mesh once, keeps
// the still image and gives its slot back; each stored file is read once. A row
// that scrolls away before its turn leaves the queue, so the rows on screen are
// the ones drawn first.
export const MAX_LIVE_PREVIEWS = 8;

export interface PreviewSlots {
  /**
   * Waits for a free slot; resolves with the function that gives it back. A wait
   * that `signal` aborts leaves the queue and resolves with a release that frees nothing.
   */
  acquire(signal?: AbortSignal): Promise<() => void>;
  /** Live previews now (for tests and benchmarks). */
  live(): number;
}

export function createPreviewSlots(max = MAX_LIVE_PREVIEWS): PreviewSlots {
  let live = 0;
  const waiting: Array<() => void> = [];
  const nothing = () => {};
  const release = () => {
    live -= 1;
    const next = waiting.shift();
    if (next) next();
  };
  return {
    acquire(signal) {
      return new Promise((resolve) => {
        if (signal?.aborted) return resolve(nothing);
        const grant = () => {
          signal?.removeEventListener("abort", leave);
          live += 1;
          let released = false;
          resolve(() => {
            if (released) return;
            released = true;
            release();
          });
        };
        const leave = () => {
          const at = waiting.indexOf(grant);
          if (at >= 0) waiting.splice(at, 1);
          resolve(nothing);
        };
        if (live < max) return grant();
        waiting.push(grant);
        signal?.addEventListener("abort", leave, { once: true });
      });
    },
    live: () => live,
  };
}

/** One read per key for the run of the page; a failed read is not kept, so it is tried again later. */
export function createOnceCache<T>(load: (key: string) => Promise<T | null>) {
  const cache = new Map<string, Promise<T | null>>();
  return (key: string): Promise<T | null> => {
    let entry = cache.get(key);
    if (!entry) {
      entry = load(key).then((value) => {
        if (value === null) cache.delete(key);
        return value;
      });
      cache.set(key, entry);
    }
    return entry;
  };
}
