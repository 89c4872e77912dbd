// Role defaults per system and the named permission profiles of the users page.
import { v4 as uuidv4 } from "uuid";
import { query, transaction, type TransactionStatement } from "../../shell/data/db";
import { LEVELS } from "../../shell/permissions/permissions";
import { requireAdmin, ROLES, UsersError } from "./usersQueries";

export const PROFILE_LEVELS = LEVELS;
/** "read" is not offered for a whole system. */
export const SYSTEM_LEVELS = ["none", "view", "edit", "full"] as const;
export const NEW_PROFILE_LEVEL = "read";

export const FIXED_MODULE_KEYS = [
  "dashboard", "filaments", "printers", "models", "print_jobs", "stock", "sales", "orders", "production_orders",
  "documents", "contacts", "maintenance", "postproduction", "calculator", "catalog", "schedule", "allegro",
  "marketplaces", "agent_panel", "settings", "users", "marketplace", "shipping", "analytics", "workflows",
  "printer_monitor", "finance", "notifications", "audit_log", "customer_portal", "slicers", "slicer",
  "printer_monitoring", "cloud_printers", "ksef", "currencies", "wizard", "marketplace_fee_presets",
  "failure_detection", "timelapse", "profit_analytics", "auto_quoting", "customer_scoring", "dynamic_pricing",
  "nesting", "batch_printing", "recurring_orders", "notes", "reports", "continuous_printing",
] as const;

export interface ProfileRow {
  id: string;
  name: string;
  description: string | null;
  users_count: number;
}

export type RoleDefaults = Record<string, Record<string, string>>;

/** The fixed keys with every module named in the role defaults, once each, sorted. */
export async function moduleKeys(): Promise<string[]> {
  let stored: string[] = [];
  try {
    stored = (await query<{ module: string }>("SELECT DISTINCT module FROM default_permissions")).map((r) => r.module);
  } catch {
    // Without the defaults the fixed list still serves.
  }
  return [...new Set([...FIXED_MODULE_KEYS, ...stored])].sort();
}

export function listProfiles(): Promise<ProfileRow[]> {
  return query<ProfileRow & Record<string, unknown>>(
    `SELECT p.id, p.name, p.description, (SELECT COUNT(*) FROM users u WHERE u.permission_profile_id = p.id) AS users_count
       FROM permission_profiles p ORDER BY p.name`,
  );
}

/** role → module → level, for the three roles. */
export async function roleDefaults(): Promise<RoleDefaults> {
  const rows = await query<{ module: string; role: string; level: string }>(
    "SELECT module, role, level FROM default_permissions WHERE role IN ('admin', 'operator', 'viewer')",
  );
  const out: RoleDefaults = Object.fromEntries(ROLES.map((r) => [r, {}]));
  for (const row of rows) out[row.role][row.module] = row.level;
  return out;
}

/** The level all the modules share for the role (a missing row counts as "none"), or null when they differ. */
export function sharedLevel(defaults: RoleDefaults, role: string, modules: readonly string[]): string | null {
  const levels = new Set(modules.map((m) => defaults[role]?.[m] ?? "none"));
  return levels.size === 1 ? [...levels][0] : null;
}

/** Sets the role's level for every module of a system, as one change; returns the number of modules. */
export async function setSystemLevel(actorId: string, role: string, modules: readonly string[], level: string): Promise<number> {
  await requireAdmin(actorId);
  if (!(ROLES as readonly string[]).includes(role) || !(SYSTEM_LEVELS as readonly string[]).includes(level)) {
    throw new UsersError(ROLES.includes(role as never) ? "permissions.levelUnknown" : "users.roleUnknown");
  }
  await transaction(
    modules.map((module) => ({
      sql: "INSERT INTO default_permissions (module, role, level) VALUES (?, ?, ?) ON CONFLICT (module, role) DO UPDATE SET level = excluded.level",
      params: [module, role, level],
    })),
  );
  return modules.length;
}

/** A new profile with every module at "read"; null for a blank name. */
/** A blank name is refused, naming the dialog's field: the administrator is told why nothing was made. */
export async function createProfile(actorId: string, name: string, description: string): Promise<string> {
  await requireAdmin(actorId);
  if (name.trim() === "") throw new UsersError("permissions.nameRequired", "profileName");
  const id = uuidv4();
  const keys = await moduleKeys();
  await transaction([
    {
      sql: "INSERT INTO permission_profiles (id, name, description, created_by) VALUES (?, ?, ?, ?)",
      params: [id, name.trim(), description.trim() || null, actorId],
    },
    ...keys.map((key) => ({
      sql: "INSERT INTO module_permissions (id, profile_id, module_key, access_level) VALUES (?, ?, ?, ?)",
      params: [uuidv4(), id, key, NEW_PROFILE_LEVEL],
    })),
  ]);
  return id;
}

/** Deletes the profile; its former users go back to the role defaults. */
export async function deleteProfile(actorId: string, profileId: string): Promise<void> {
  await requireAdmin(actorId);
  await transaction([
    { sql: "UPDATE users SET permission_profile_id = NULL WHERE permission_profile_id = ?", params: [profileId] },
    { sql: "DELETE FROM module_permissions WHERE profile_id = ?", params: [profileId] },
    { sql: "DELETE FROM permission_profiles WHERE id = ?", params: [profileId] },
  ]);
}

export async function assignProfile(actorId: string, accountId: string, profileId: string | null): Promise<void> {
  await requireAdmin(actorId);
  await transaction([{ sql: "UPDATE users SET permission_profile_id = ? WHERE id = ?", params: [profileId, accountId] }]);
}

export async function profileLevels(profileId: string): Promise<Record<string, string>> {
  const rows = await query<{ module_key: string; access_level: string }>(
    "SELECT module_key, access_level FROM module_permissions WHERE profile_id = ?",
    [profileId],
  );
  return Object.fromEntries(rows.map((r) => [r.module_key, r.access_level]));
}

/** Replaces the profile's levels with the given ones, as one change: a failure keeps the old rows. */
export async function saveProfileLevels(actorId: string, profileId: string, levels: Record<string, string>): Promise<void> {
  await requireAdmin(actorId);
  const bad = Object.values(levels).find((l) => !(PROFILE_LEVELS as readonly string[]).includes(l));
  if (bad !== undefined) throw new UsersError("permissions.levelUnknown");
  const statements: TransactionStatement[] = [
    { sql: "DELETE FROM module_permissions WHERE profile_id = ?", params: [profileId] },
    ...Object.entries(levels).map(([key, level]) => ({
      sql: "INSERT INTO module_permissions (id, profile_id, module_key, access_level) VALUES (?, ?, ?, ?)",
      params: [uuidv4(), profileId, key, level],
    })),
    { sql: "UPDATE permission_profiles SET updated_at = datetime('now') WHERE id = ?", params: [profileId] },
  ];
  await transaction(statements);
}
