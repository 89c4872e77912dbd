// Live 3D previews are few at a time: the web view keeps a limited number of
// WebGL contexts and drops the oldest past it. A row draws its mesh once, keeps
// the still image and gives its slot back; each stored file is read once.
export const MAX_LIVE_PREVIEWS = 8;

export interface PreviewSlots {
  acquire(): Promise<() => void>;
  /** Live previews now (for tests and benchmarks). */
  live(): number;
}

export function createPreviewSlots(max = MAX_LIVE_PREVIEWS): PreviewSlots {
  let live = 0;
  const waiting: Array<() => void> = [];
  const release = () => {
    live -= 1;
    const next = waiting.shift();
    if (next) next();
  };
  return {
    acquire() {
      return new Promise((resolve) => {
        const grant = () => {
          live += 1;
          let released = false;
          resolve(() => {
            if (released) return;
            released = true;
            release();
          });
        };
        if (live < max) grant();
        else waiting.push(grant);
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
