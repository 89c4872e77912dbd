// Small pieces of the OAuth flows that eBay, Etsy and Allegro share.

/**
 * The authorization code in what the user pasted: the "code" parameter of a
 * redirect address (decoded once more, as the marketplaces double-encode it),
 * or a bare code, percent-decoded when it decodes.
 */
export function extractAuthCode(pasted: string): string | null {
  const text = pasted.trim();
  if (!text) return null;
  if (/^https?:\/\//i.test(text)) {
    try {
      const code = new URL(text).searchParams.get("code");
      return code === null ? null : decodeURIComponent(code);
    } catch {
      return null;
    }
  }
  try {
    return decodeURIComponent(text);
  } catch {
    return text;
  }
}

export const BASIC_AUTH_LATIN1_ERROR = "Client ID and client secret may hold only Latin-1 characters";

/**
 * "Basic " and the base64 of the trimmed id and secret. The header carries
 * Latin-1 bytes, so a character above U+00FF is refused before anything is sent.
 */
export function basicAuthorization(clientId: string, clientSecret: string): string {
  const pair = `${clientId.trim()}:${clientSecret.trim()}`;
  // eslint-disable-next-line no-control-regex -- the whole Latin-1 range is allowed, control characters included
  if (/[^\u0000-\u00ff]/.test(pair)) throw new Error(BASIC_AUTH_LATIN1_ERROR);
  return `Basic ${btoa(pair)}`;
}

/** Form encoding as browsers write it: a blank becomes "+". */
export function formEncode(fields: [string, string][]): string {
  return new URLSearchParams(fields).toString();
}

/** The instant `seconds` after `receivedAt`, as ISO text with milliseconds. */
export function expiryAfter(seconds: unknown, receivedAt: Date = new Date()): string {
  const n = Number(seconds);
  if (seconds === undefined || seconds === null || !Number.isFinite(n)) {
    throw new Error("Token reply has no valid expires_in");
  }
  return new Date(receivedAt.getTime() + n * 1000).toISOString();
}
