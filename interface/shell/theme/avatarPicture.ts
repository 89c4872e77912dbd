// The generated avatar: the user's initials on a round badge whose colour is
// fixed by the user id, as an SVG data address.

export const AVATAR_PALETTE = ["#6366f1", "#ec4899", "#14b8a6", "#f59e0b", "#8b5cf6", "#06b6d4"] as const;

export interface AvatarUser {
  id: string;
  username: string;
  display_name?: string | null;
  avatar_path?: string | null;
}

/** First characters of the first two words (display name, else user name), upper-cased; "?" when none. */
export function avatarInitials(user: Pick<AvatarUser, "username" | "display_name">): string {
  const source = (user.display_name ?? "").trim() || (user.username ?? "").trim();
  const words = source.split(/\s+/).filter(Boolean).slice(0, 2);
  // Whole code points, so a letter outside the basic plane is not cut in half.
  const letters = words.map((w) => Array.from(w)[0]!.toUpperCase()).join("");
  return letters || "?";
}

/** h = h * 31 + code, kept to a signed 32-bit value; |h| mod 6 into the palette. */
export function avatarColour(userId: string): string {
  let h = 0;
  for (let i = 0; i < userId.length; i++) h = (Math.imul(h, 31) + userId.charCodeAt(i)) | 0;
  return AVATAR_PALETTE[Math.abs(h) % AVATAR_PALETTE.length];
}

function escapeXml(text: string): string {
  return text.replace(/[<>&"']/g, (c) => `&#${c.charCodeAt(0)};`);
}

/** UTF-8 bytes, then base64: initials such as "Ł" are outside Latin-1. */
function utf8Base64(text: string): string {
  const bytes = new TextEncoder().encode(text);
  let binary = "";
  for (const b of bytes) binary += String.fromCharCode(b);
  return btoa(binary);
}

export function generatedAvatarSvg(user: Pick<AvatarUser, "id" | "username" | "display_name">): string {
  return (
    `<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96" viewBox="0 0 96 96">` +
    `<rect width="96" height="96" rx="48" ry="48" fill="${avatarColour(user.id)}"/>` +
    `<text x="50%" y="50%" dy=".35em" text-anchor="middle" fill="#ffffff" ` +
    `font-family="system-ui, sans-serif" font-size="36" font-weight="600">${escapeXml(avatarInitials(user))}</text>` +
    `</svg>`
  );
}

export function generatedAvatarUrl(user: Pick<AvatarUser, "id" | "username" | "display_name">): string {
  return `data:image/svg+xml;base64,${utf8Base64(generatedAvatarSvg(user))}`;
}
