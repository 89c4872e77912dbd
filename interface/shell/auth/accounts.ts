// Local accounts: creation (one transaction with the account's settings and
// warehouses), password sign-in and the account list of the sign-in screens.
import bcrypt from "bcryptjs";
import { v4 as uuidv4 } from "uuid";
import { query, transaction } from "../data/db";
import { logAudit } from "../audit/auditLog";
import { saveSession, type SessionUser } from "./session";
import { validatePasswordStrength } from "./validators";

export { listAccounts } from "./accountList";

export const BCRYPT_COST = 10;

export type AuthError = "usernameTooShort" | "passwordTooShort" | "passwordWeak" | "usernameTaken" | "invalidCredentials";
export type AuthResult = { ok: true; user: SessionUser } | { ok: false; error: AuthError };

/** The dictionary key of each refusal, named whole so that the keys can be found in the code. */
export const AUTH_ERROR_TEXTS: Record<AuthError, string> = {
  usernameTooShort: "auth.usernameTooShort",
  // Every account has the first administrator's rule: the same texts wherever one is made.
  passwordTooShort: "authPicker.password_too_short",
  passwordWeak: "authPicker.password_weak",
  usernameTaken: "auth.usernameTaken",
  invalidCredentials: "auth.invalidCredentials",
};

export interface AccountRow {
  id: string;
  username: string;
  password_hash: string;
  display_name: string | null;
  language: string;
  role: string;
  created_at: string;
  avatar_path: string | null;
}

export type AccountSummary = Pick<AccountRow, "id" | "username" | "display_name" | "role" | "avatar_path">;

export function normaliseUsername(username: string): string {
  return username.trim().toLowerCase();
}

/** The session user built from a `users` row; the role always comes from the table. */
export function sessionUserFromRow(row: Omit<AccountRow, "password_hash">): SessionUser {
  return {
    id: row.id,
    username: row.username,
    display_name: row.display_name,
    language: row.language,
    role: row.role || "admin",
    created_at: row.created_at,
    avatar_path: row.avatar_path ?? null,
  };
}

export async function createAccount(username: string, password: string, displayName: string): Promise<AuthResult> {
  const u = normaliseUsername(username);
  if (u.length < 3) return { ok: false, error: "usernameTooShort" };
  // Every account opens the farm's data: one rule for all of them, not a weaker one here.
  const strength = validatePasswordStrength(password);
  if (!strength.valid) return { ok: false, error: strength.error === "password_weak" ? "passwordWeak" : "passwordTooShort" };
  const existing = await query("SELECT id FROM users WHERE username = ?", [u]);
  if (existing.length > 0) return { ok: false, error: "usernameTaken" };

  const id = uuidv4();
  const hash = await bcrypt.hash(password, BCRYPT_COST);
  const shown = displayName.trim() || u;
  const createdAt = new Date().toISOString();
  // One change: the account exists with its settings and warehouses, or not at all.
  await transaction([
    {
      sql: "INSERT INTO users (id, username, password_hash, display_name, language, created_at) VALUES (?, ?, ?, ?, 'pl', ?)",
      params: [id, u, hash, shown, createdAt],
    },
    { sql: "INSERT INTO settings (user_id) VALUES (?)", params: [id] },
    {
      sql:
        "INSERT INTO warehouses (id, user_id, name, type, is_default) VALUES " +
        "(?, ?, 'Gotowe produkty', 'finished', 1), (?, ?, 'Części i komponenty', 'parts', 0), (?, ?, 'Surowce', 'raw', 0)",
      params: [uuidv4(), id, uuidv4(), id, uuidv4(), id],
    },
  ]);
  return {
    ok: true,
    user: { id, username: u, display_name: shown, language: "pl", role: "admin", created_at: createdAt },
  };
}

export async function signIn(username: string, password: string): Promise<AuthResult> {
  const u = normaliseUsername(username);
  const rows = await query<AccountRow & Record<string, unknown>>(
    "SELECT id, username, password_hash, display_name, language, role, created_at, avatar_path FROM users WHERE username = ?",
    [u],
  );
  const row = rows[0];
  const failed = (userId: string) =>
    void logAudit({
      userId,
      module: "auth",
      operation: "login_failed",
      changedFields: [{ field: "username", oldValue: null, newValue: u }],
    });
  if (!row) {
    failed("anonymous");
    return { ok: false, error: "invalidCredentials" };
  }
  const matches = await bcrypt.compare(password, row.password_hash).catch(() => false);
  if (!matches) {
    failed(row.id);
    return { ok: false, error: "invalidCredentials" };
  }
  const user = sessionUserFromRow(row);
  saveSession(user);
  void logAudit({ userId: user.id, module: "auth", recordId: user.id, operation: "login" });
  return { ok: true, user };
}

/** The account's row without its hash, or null when it no longer exists. */
export async function findAccount(id: string): Promise<Omit<AccountRow, "password_hash"> | null> {
  const rows = await query<Omit<AccountRow, "password_hash"> & Record<string, unknown>>(
    "SELECT id, username, display_name, language, role, created_at, avatar_path FROM users WHERE id = ? LIMIT 1",
    [id],
  );
  return rows[0] ?? null;
}
