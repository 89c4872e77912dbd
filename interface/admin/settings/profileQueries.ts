// The signed-in user's own account row as the settings page changes it.
import { execute, query } from "../../shell/data/db";
import type { Language } from "../../shell/i18n";

export async function readAvatarPath(userId: string): Promise<string | null> {
  const rows = await query<{ avatar_path: string | null }>("SELECT avatar_path FROM users WHERE id = ?", [userId]);
  if (rows.length === 0) throw new Error(`No such user: ${userId}`);
  return rows[0].avatar_path ?? null;
}

export async function saveAccountLanguage(userId: string, language: Language): Promise<void> {
  const result = await execute("UPDATE users SET language = ? WHERE id = ?", [language, userId]);
  if (result.rowsAffected !== 1) throw new Error(`No such user: ${userId}`);
}
