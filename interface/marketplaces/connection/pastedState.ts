// The consent pages send the state back in the redirect address; an address
// pasted with another state belongs to some other sign-in and is refused.

/** True when the text is an address whose state is not the one this sign-in sent. */
export function foreignState(pasted: string, expected: string | undefined): boolean {
  const text = pasted.trim();
  if (!/^https?:\/\//i.test(text)) return false;
  let state: string | null;
  try {
    state = new URL(text).searchParams.get("state");
  } catch {
    return false;
  }
  return !expected || state !== expected;
}

export const FOREIGN_STATE_KEY = "marketplaces.stateMismatch";
