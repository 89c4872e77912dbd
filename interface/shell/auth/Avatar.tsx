import { avatarInitials } from "../theme/avatarPicture";
import { UserAvatar } from "../theme/UserAvatar";
import type { AccountSummary } from "./accounts";

/** Initials of a name: at most two letters, "?" when none. */
export function initialsOf(name: string | null | undefined): string {
  return avatarInitials({ username: name ?? "" });
}

/** An account's picture, or its generated initials badge. */
export function AccountAvatar({ account, size }: { account: Pick<AccountSummary, "id" | "username" | "display_name" | "avatar_path">; size: number }) {
  return <UserAvatar user={account} size={size} />;
}
