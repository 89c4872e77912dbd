// The grid's thumbnails for one visit of the models page. The drawing (three.js, about half a
// megabyte of script) is fetched with the first thumbnail asked for, not with the page.
const drawThumbnail = (path: string) => import("./stlThumbnails").then((m) => m.stlThumbnail(path));

/** A cache for one visit: each path is read once, whatever the searches in between. */
export function thumbnailCache(read: (path: string) => Promise<string | null> = drawThumbnail) {
  const made = new Map<string, Promise<string | null>>();
  return (path: string) => {
    let found = made.get(path);
    if (!found) {
      found = read(path).catch(() => null);
      made.set(path, found);
    }
    return found;
  };
}
