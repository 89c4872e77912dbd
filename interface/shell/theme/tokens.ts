// Names of the design tokens for inline styles (the values live in tokens.css).

export type SystemId = "production" | "warehouse" | "sales" | "accounting" | "fleet" | "admin";
export type MarketplaceId = "allegro" | "ebay" | "etsy" | "amazon" | "olx";

/** `var(--name)`; the name may be given with or without the leading dashes. */
export function cssVar(name: string): string {
  return `var(--${name.replace(/^--/, "")})`;
}

/** A module system's accent colour, or its "soft"/"strong" variant. */
export function systemAccent(system: SystemId, variant?: "soft" | "strong"): string {
  return cssVar(variant ? `sys-${system}-${variant}` : `sys-${system}`);
}

export function marketplaceColour(marketplace: MarketplaceId): string {
  return cssVar(`mp-${marketplace}`);
}
