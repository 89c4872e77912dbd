// The signed-in user as the interface holds it, kept in local storage.
import { logAudit } from "../audit/auditLog";

export const SESSION_KEY = "quorvane:session";
export const LAST_PROFILE_KEY = "quorvane_last_profile";

export type Role = "admin" | "operator" | "viewer";

export interface SessionUser {
  id: string;
  username: string;
  display_name: string | null;
  language: string;
  role: Role | string;
  created_at: string;
  avatar_path?: string | null;
}

export function saveSession(user: SessionUser): void {
  localStorage.setItem(SESSION_KEY, JSON.stringify(user));
}

export function loadSession(): SessionUser | null {
  const text = localStorage.getItem(SESSION_KEY);
  if (!text) return null;
  try {
    const value = JSON.parse(text);
    return value && typeof value === "object" && typeof value.id === "string" ? (value as SessionUser) : null;
  } catch {
    return null;
  }
}

/** Removes the stored session, recording the sign-out of its user. */
export function clearSession(): void {
  const user = loadSession();
  if (user) void logAudit({ userId: user.id, module: "auth", recordId: user.id, operation: "logout" });
  localStorage.removeItem(SESSION_KEY);
}
