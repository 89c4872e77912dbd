// Uploaded avatars: copied into "user-avatars" of the application's data
// folder, the full path kept in users.avatar_path.
import { execute, query } from "../data";
import { appDataDir, join } from "../host/path";
import { copyFile, exists, mkdir, readFile, remove } from "../host/fs";

export const AVATAR_TYPES = ["jpg", "jpeg", "png", "webp"] as const;
export const AVATAR_FOLDER = "user-avatars";

const MIME: Record<string, string> = { jpg: "image/jpeg", jpeg: "image/jpeg", png: "image/png", webp: "image/webp" };

/** Text after the last point of the file name, lower-cased ("" when none). */
export function avatarExtension(sourcePath: string): string {
  const name = sourcePath.split(/[\\/]/).pop() ?? "";
  const dot = name.lastIndexOf(".");
  return dot < 0 ? "" : name.slice(dot + 1).toLowerCase();
}

// The user id becomes a file name: it must not reach outside the folder.
function checkedFileStem(userId: string): string {
  if (!/^[A-Za-z0-9_-]+$/.test(userId)) throw new Error(`Invalid user id for an avatar file: ${JSON.stringify(userId)}`);
  return userId;
}

/**
 * Whether `path` names a file below `folder`. Windows paths may use either
 * separator, and their letters' case does not matter; ".." never counts as inside.
 */
export function isInsideFolder(path: string, folder: string): boolean {
  const parts = (p: string) => p.split(/[\\/]+/).filter((part) => part !== "" && part !== ".");
  const windows = /^[A-Za-z]:[\\/]/.test(folder) || folder.startsWith("\\\\");
  const fold = (part: string) => (windows ? part.toLowerCase() : part);
  const base = parts(folder).map(fold);
  const target = parts(path).map(fold);
  if (/^[\\/]/.test(folder) !== /^[\\/]/.test(path)) return false;
  if (target.length <= base.length || target.includes("..")) return false;
  return base.every((part, i) => target[i] === part);
}

export async function avatarFolder(): Promise<string> {
  return join(await appDataDir(), AVATAR_FOLDER);
}

async function ensureFolder(folder: string): Promise<void> {
  let present = false;
  try {
    present = await exists(folder);
  } catch {
    // Existence unknown: try to create it anyway.
  }
  if (!present) await mkdir(folder, { recursive: true });
}

/** Copies the picked picture in as "<user id>.<ext>", records the path and returns it. */
export async function uploadAvatar(userId: string, sourcePath: string): Promise<string> {
  const extension = avatarExtension(sourcePath);
  if (!(AVATAR_TYPES as readonly string[]).includes(extension)) {
    throw new Error(`Invalid file type: .${extension}. Allowed: ${AVATAR_TYPES.join(", ")}`);
  }
  const stem = checkedFileStem(userId);
  const found = await query<{ id: string }>("SELECT id FROM users WHERE id = ?", [userId]);
  if (found.length === 0) throw new Error(`No such user: ${userId}`);

  const folder = await avatarFolder();
  await ensureFolder(folder);
  const target = await join(folder, `${stem}.${extension}`);
  await copyFile(sourcePath, target);
  const result = await execute("UPDATE users SET avatar_path = ? WHERE id = ?", [target, userId]);
  if (result.rowsAffected !== 1) throw new Error(`No such user: ${userId}`);
  return target;
}

/** Deletes the user's picture file (when it is one of ours) and clears avatar_path. */
export async function removeAvatar(userId: string): Promise<void> {
  const rows = await query<{ avatar_path: string | null }>("SELECT avatar_path FROM users WHERE id = ?", [userId]);
  if (rows.length === 0) throw new Error(`No such user: ${userId}`);
  const path = rows[0].avatar_path;
  if (path) {
    try {
      // Only files inside the avatar folder are ever deleted: the column is
      // data, and a path written there by anything else is not ours to remove.
      if (isInsideFolder(path, await avatarFolder()) && (await exists(path))) await remove(path);
    } catch {
      // A file that cannot be deleted does not keep the avatar set.
    }
  }
  await execute("UPDATE users SET avatar_path = NULL WHERE id = ?", [userId]);
}

/** A loadable address for a stored picture: its bytes read through the file facility. */
export async function avatarImageSource(path: string): Promise<string> {
  const mime = MIME[avatarExtension(path)];
  if (!mime) throw new Error(`Invalid file type: .${avatarExtension(path)}`);
  const bytes = await readFile(path);
  let binary = "";
  for (let i = 0; i < bytes.length; i += 0x8000) binary += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return `data:${mime};base64,${btoa(binary)}`;
}
