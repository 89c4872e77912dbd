import type { AccountSummary } from "./accounts";

/** Initials of the display name or user name: at most two letters, "?" when none. */
export function initialsOf(name: string | null | undefined): string {
  const words = (name ?? "").trim().split(/\s+/).filter(Boolean);
  const letters = words.slice(0, 2).map((w) => w[0]!.toUpperCase()).join("");
  return letters || "?";
}

// Until the shared avatar component lands, accounts show their initials.
export function AccountAvatar({ account, size }: { account: Pick<AccountSummary, "display_name" | "username">; size: number }) {
  return (
    <span
      className="account-avatar"
      aria-hidden="true"
      style={{ width: size, height: size, fontSize: Math.round(size * 0.4), lineHeight: `${size}px` }}
    >
      {initialsOf(account.display_name || account.username)}
    </span>
  );
}
