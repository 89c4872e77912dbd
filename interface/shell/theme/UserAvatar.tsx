import { useEffect, useMemo, useState } from "react";
import { generatedAvatarUrl, type AvatarUser } from "./avatarPicture";
import { avatarImageSource } from "./avatars";

export interface UserAvatarProps {
  user: AvatarUser;
  size?: number;
  className?: string;
}

/** The user's picture as a circle, or the generated initials badge. */
export function UserAvatar({ user, size = 96, className }: UserAvatarProps) {
  const { id, username, display_name: displayName, avatar_path: avatarPath } = user;
  const generated = useMemo(
    () => generatedAvatarUrl({ id, username, display_name: displayName }),
    [id, username, displayName],
  );
  const [picture, setPicture] = useState<{ path: string; src: string } | null>(null);

  useEffect(() => {
    if (!avatarPath) return;
    let live = true;
    avatarImageSource(avatarPath).then(
      (src) => live && setPicture({ path: avatarPath, src }),
      () => live && setPicture(null),
    );
    return () => {
      live = false;
    };
  }, [avatarPath]);

  // A picture loaded for an earlier path is never shown for the current one.
  const src = avatarPath && picture?.path === avatarPath ? picture.src : generated;
  return (
    <img
      src={src}
      alt={displayName || username}
      width={size}
      height={size}
      className={["user-avatar", className].filter(Boolean).join(" ")}
      style={{ width: size, height: size, borderRadius: "50%", objectFit: "cover", flexShrink: 0 }}
      draggable={false}
    />
  );
}
