// The account list of the users page and its writes. Managing accounts is for
// administrators: every write checks the acting account's role in `users`.
import bcrypt from "bcryptjs";
import { v4 as uuidv4 } from "uuid";
import { execute, query, transaction } from "../../shell/data/db";
import { BCRYPT_COST, normaliseUsername } from "../../shell/auth/accounts";
import { validatePasswordStrength } from "../../shell/auth/validators";
import { removeAvatar } from "../../shell/theme/avatars";

import { ROLES, type AccountRole } from "../roles";

export { ROLES, roleLabelKey, type AccountRole } from "../roles";

export interface AccountListRow {
  id: string;
  username: string;
  display_name: string | null;
  role: string;
  language: string;
  created_at: string;
  avatar_path: string | null;
  permission_profile_id: string | null;
}

/** A refusal the page shows with the dictionary text of its key, beside `field` when it names one. */
export class UsersError extends Error {
  constructor(readonly key: string, readonly field?: string) {
    super(key);
  }
}

export async function requireAdmin(actorId: string): Promise<void> {
  const rows = await query<{ role: string }>("SELECT role FROM users WHERE id = ?", [actorId]);
  if (rows[0]?.role !== "admin") throw new UsersError("users.noAccess");
}

function checkedRole(role: string): AccountRole {
  if (!(ROLES as readonly string[]).includes(role)) throw new UsersError("users.roleUnknown");
  return role as AccountRole;
}

export async function listAccountsForAdmin(actorId: string): Promise<AccountListRow[]> {
  await requireAdmin(actorId);
  return query<AccountListRow & Record<string, unknown>>(
    `SELECT id, username, display_name, role, language, created_at, avatar_path, permission_profile_id
       FROM users ORDER BY julianday(created_at), rowid`,
  );
}

export interface NewAccount {
  username: string;
  displayName?: string;
  password: string;
  role?: string;
}

/** Adds an account with its empty settings row, as one change; returns its id. */
export async function addAccount(actorId: string, input: NewAccount): Promise<string> {
  await requireAdmin(actorId);
  const typed = input.username.trim();
  const username = normaliseUsername(input.username);
  if (username === "") throw new UsersError("auth.usernameRequired", "username");
  if (username.length < 3) throw new UsersError("auth.usernameTooShort", "username");
  // The first administrator's rule holds for every account an administrator adds.
  const strength = validatePasswordStrength(input.password);
  if (!strength.valid) throw new UsersError(`authPicker.${strength.error}`, "password");
  const role = checkedRole(input.role ?? "operator");
  // Names are stored in lower case; older rows of another case still count.
  const taken = await query("SELECT id FROM users WHERE lower(username) = ?", [username]);
  if (taken.length > 0) throw new UsersError("auth.usernameTaken", "username");
  const id = uuidv4();
  const hash = await bcrypt.hash(input.password, BCRYPT_COST);
  const shown = input.displayName?.trim() || typed;
  await transaction([
    {
      sql: "INSERT INTO users (id, username, password_hash, display_name, language, role) VALUES (?, ?, ?, ?, 'pl', ?)",
      params: [id, username, hash, shown, role],
    },
    { sql: "INSERT INTO settings (user_id) VALUES (?)", params: [id] },
  ]);
  return id;
}

export async function changeRole(actorId: string, accountId: string, role: string): Promise<void> {
  await requireAdmin(actorId);
  const next = checkedRole(role);
  if (accountId === actorId && next !== "admin") throw new UsersError("users.cantDemoteSelf");
  const result = await execute("UPDATE users SET role = ? WHERE id = ?", [next, accountId]);
  if (result.rowsAffected !== 1) throw new UsersError("users.accountMissing");
}

/** Deletes the account; its data goes with it through the schema's cascades. */
export async function deleteAccount(actorId: string, accountId: string): Promise<void> {
  await requireAdmin(actorId);
  if (accountId === actorId) throw new UsersError("users.cantDeleteSelf");
  try {
    await removeAvatar(accountId);
  } catch {
    // A picture that cannot be removed does not keep the account.
  }
  const result = await execute("DELETE FROM users WHERE id = ?", [accountId]);
  if (result.rowsAffected !== 1) throw new UsersError("users.accountMissing");
}
