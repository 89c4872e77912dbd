// The account list of the sign-in screens. The page entry asks for it together with the
// database, so that the first sign-in screen is drawn with the answer already in.
import { query } from "../data/db";
import type { AccountSummary } from "./accounts";

/** Every account for the profile picker, by display name and then user name, ignoring case. */
export function listAccounts(): Promise<AccountSummary[]> {
  return query<AccountSummary & Record<string, unknown>>(
    "SELECT id, username, display_name, role, avatar_path FROM users " +
      "ORDER BY display_name COLLATE NOCASE, username COLLATE NOCASE",
  );
}

export type AccountsAnswer = { ok: true; accounts: AccountSummary[] } | { ok: false; error: unknown };

export interface AccountsRead {
  answer: Promise<AccountsAnswer>;
  /** The answer once it has arrived. */
  settled: AccountsAnswer | null;
}

/** Reads the accounts; the read never rejects, its answer says how it went. */
export function readAccounts(): AccountsRead {
  const read: AccountsRead = {
    answer: listAccounts().then(
      (accounts): AccountsAnswer => ({ ok: true, accounts }),
      (error: unknown): AccountsAnswer => ({ ok: false, error }),
    ),
    settled: null,
  };
  void read.answer.then((answer) => (read.settled = answer));
  return read;
}

// The read the page started with; it holds until somebody signs in or out, after which the
// sign-in screens read the accounts as they are then.
let early: AccountsRead | null = null;

/** Starts the page's early read of the accounts. */
export function readAccountsEarly(): void {
  early ??= readAccounts();
}

/** The page's early read, while it still holds. */
export function earlyAccounts(): AccountsRead | null {
  return early;
}

/** A sign-in or sign-out: the accounts may have changed since the page started. */
export function forgetEarlyAccounts(): void {
  early = null;
}
