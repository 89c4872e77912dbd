// The "tab" parameter of the page's address. With hash routing the page's
// query lives inside the hash ("#/orders?tab=items"); otherwise in the search.

function hashParts(): { path: string; params: URLSearchParams } | null {
  const hash = window.location.hash;
  if (!hash.startsWith("#")) return null;
  const q = hash.indexOf("?");
  return q < 0
    ? { path: hash, params: new URLSearchParams() }
    : { path: hash.slice(0, q), params: new URLSearchParams(hash.slice(q + 1)) };
}

/** The page's path in the address, without its query. */
export function addressPath(): string {
  return hashParts()?.path ?? window.location.pathname;
}

export function readTabParam(): string | null {
  const hash = hashParts();
  if (hash) return hash.params.get("tab");
  return new URLSearchParams(window.location.search).get("tab");
}

/** Writes the parameter, replacing the history entry (its router state is kept). */
export function writeTabParam(tab: string): void {
  if (readTabParam() === tab) return;
  const { pathname, search } = window.location;
  const hash = hashParts();
  let url: string;
  if (hash) {
    hash.params.set("tab", tab);
    url = `${pathname}${search}${hash.path}?${hash.params.toString()}`;
  } else {
    const params = new URLSearchParams(search);
    params.set("tab", tab);
    url = `${pathname}?${params.toString()}`;
  }
  window.history.replaceState(window.history.state, "", url);
}
