import { UserAvatar } from "../theme/UserAvatar";
import type { AccountSummary } from "./accounts";

/** Initials of the display name or user name: at most two letters, "?" when none. */
export function initialsOf(name: string | null | undefined): string {
  const words = (name ?? "").trim().split(/\s+/).filter(Boolean);
  const letters = words.slice(0, 2).map((w) => w[0]!.toUpperCase()).join("");
  return letters || "?";
}

/** An account's picture, or its generated initials badge. */
export function AccountAvatar({ account, size }: { account: Pick<AccountSummary, "id" | "username" | "display_name" | "avatar_path">; size: number }) {
  return <UserAvatar user={account} size={size} />;
}
