// A listing's or offer's state as the platforms and this system store it
// ("draft", Allegro's "ACTIVE", eBay's "PUBLISHED", Etsy's "sold_out"), shown
// in the interface's language.

const WORDS: Record<string, string> = {
  draft: "draft",
  active: "active",
  published: "active",
  activating: "activating",
  inactive: "inactive",
  unpublished: "inactive",
  ended: "ended",
  expired: "expired",
  sold_out: "soldOut",
  removed: "removed",
  unknown: "unknown",
};

/** The dictionary key of a stored state, or null for a word no platform described (shown as stored). */
export function listingStatusKey(status: string): string | null {
  const word = WORDS[status.trim().toLowerCase()];
  return word ? `marketplaces.listingStatus.${word}` : null;
}

export function listingStatusText(status: string, t: (key: string) => string): string {
  const key = listingStatusKey(status);
  return key ? t(key) : status;
}
