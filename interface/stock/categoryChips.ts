// How a model's marketplace categories read as chips: the platform's icon and
// the last level of the category path.
import { marketplacePlatforms, type PlatformKey } from "../marketplaces/types";

export const CHIP_PLATFORMS = ["allegro", "ebay", "etsy"] as const;

export interface CategoryChip {
  platform: string;
  icon: string;
  label: string;
  /** The whole path (or id), for the chip's title. */
  full: string;
}

interface Mapping {
  platform: string;
  categoryExternalId: string;
  categoryFullPath: string | null;
}

const lastLevel = (m: Mapping) => (m.categoryFullPath ? m.categoryFullPath.split(" > ").pop()!.trim() : m.categoryExternalId);
const cut = (label: string) => (label.length > 18 ? `${label.slice(0, 16)}…` : label);

/** The chips of a model's categories; the compact form shows two and counts the rest. */
export function categoryChips(mappings: readonly Mapping[], compact: boolean): { chips: CategoryChip[]; more: number } {
  const chips = mappings.map((m) => {
    const label = lastLevel(m);
    return {
      platform: m.platform,
      icon: marketplacePlatforms[m.platform as PlatformKey]?.icon ?? "•",
      label: compact ? cut(label) : label,
      full: m.categoryFullPath || m.categoryExternalId,
    };
  });
  return compact ? { chips: chips.slice(0, 2), more: Math.max(0, chips.length - 2) } : { chips, more: 0 };
}
