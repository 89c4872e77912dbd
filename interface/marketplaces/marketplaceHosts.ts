// The marketplaces' published hosts, production and sandbox: the one place
// that names them.

export const ebayHosts = {
  production: { auth: "https://auth.ebay.com", api: "https://api.ebay.com" },
  sandbox: { auth: "https://auth.sandbox.ebay.com", api: "https://api.sandbox.ebay.com" },
  /** eBay's scope identifiers are addresses on the production API host, in sandbox too. */
  scopeBase: "https://api.ebay.com",
} as const;

/** The public site of each eBay marketplace; any other id is the United States site. */
export const ebaySites: Record<string, string> = {
  EBAY_GB: "https://www.ebay.co.uk",
  EBAY_DE: "https://www.ebay.de",
  EBAY_PL: "https://www.ebay.pl",
  EBAY_FR: "https://www.ebay.fr",
  EBAY_IT: "https://www.ebay.it",
  EBAY_ES: "https://www.ebay.es",
};
export const ebayDefaultSite = "https://www.ebay.com";

export const etsyHosts = { web: "https://www.etsy.com", api: "https://api.etsy.com" } as const;

export const allegroHosts = {
  production: { api: "https://api.allegro.pl", signIn: "https://allegro.pl", web: "https://allegro.pl" },
  sandbox: {
    api: "https://api.allegro.pl.allegrosandbox.pl",
    signIn: "https://allegro.pl.allegrosandbox.pl",
    web: "https://allegro.pl.allegrosandbox.pl",
  },
} as const;
