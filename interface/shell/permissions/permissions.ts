// Module permission levels: the role's defaults overridden by the account's
// permission profile, cached once per signed-in account.
import { query } from "../data/db";

export const LEVELS = ["none", "view", "read", "edit", "full"] as const;
export type Level = (typeof LEVELS)[number];

export function levelRank(level: string): number {
  return (LEVELS as readonly string[]).indexOf(level);
}

/** Whether `have` reaches `need`; a word outside the five reaches nothing. */
export function levelReaches(have: string, need: string): boolean {
  const h = levelRank(have);
  const n = levelRank(need);
  return h >= 0 && n >= 0 && h >= n;
}

export interface PermissionCache {
  userId: string;
  role: string;
  profileId: string | null;
  modules: Record<string, string>;
  loadedAt: number;
}

let cache: PermissionCache | null = null;
// Loads are numbered; one that finishes after a newer load (or after the cache
// was set by hand, as at sign-out) must not put an older account's levels back.
let loadsStarted = 0;
let newestWritten = 0;
// The read that is filling the cache for the signed-in account: every
// component that mounts meanwhile waits for this one instead of reading again.
let signInRead: { userId: string; levels: Promise<PermissionCache> } | null = null;
const listeners = new Set<() => void>();

export function getPermissionCache(): PermissionCache | null {
  return cache;
}

/** Calls `listener` whenever the cache changes; returns the unsubscribe. */
export function subscribePermissionCache(listener: () => void): () => void {
  listeners.add(listener);
  return () => {
    listeners.delete(listener);
  };
}

function replaceCache(next: PermissionCache | null): void {
  if (next === cache) return;
  cache = next;
  for (const listener of [...listeners]) listener();
}

export function setPermissionCache(next: PermissionCache | null): void {
  newestWritten = loadsStarted;
  signInRead = null;
  replaceCache(next);
}

function fill(load: number, next: PermissionCache): PermissionCache {
  if (load > newestWritten) {
    newestWritten = load;
    replaceCache(next);
  }
  return next;
}

interface AccountLevels {
  role: string;
  profileId: string | null;
  modules: Record<string, string>;
}

/** The account's role and module levels as stored: role defaults, then its profile's overrides. */
async function readAccountLevels(userId: string): Promise<AccountLevels | null> {
  const accounts = await query<{ role: string; permission_profile_id: string | null }>(
    "SELECT role, permission_profile_id FROM users WHERE id = ? LIMIT 1",
    [userId],
  );
  const account = accounts[0];
  if (!account) return null;
  const modules: Record<string, string> = {};
  const defaults = await query<{ module: string; level: string }>(
    "SELECT module, level FROM default_permissions WHERE role = ?",
    [account.role],
  );
  for (const row of defaults) modules[row.module] = row.level;
  const profileId = account.permission_profile_id ?? null;
  if (profileId) {
    const overrides = await query<{ module_key: string; access_level: string }>(
      "SELECT module_key, access_level FROM module_permissions WHERE profile_id = ?",
      [profileId],
    );
    for (const row of overrides) modules[row.module_key] = row.access_level;
  }
  return { role: account.role, profileId, modules };
}

async function readIntoCache(load: number, userId: string, now: () => number): Promise<PermissionCache> {
  const levels = await readAccountLevels(userId);
  if (!levels) return fill(load, { userId, role: "viewer", profileId: null, modules: {}, loadedAt: now() });
  return fill(load, { userId, ...levels, loadedAt: now() });
}

export function loadModulePermissions(userId: string, now: () => number = Date.now): Promise<PermissionCache> {
  return readIntoCache(++loadsStarted, userId, now);
}

/**
 * Fills the cache for the signed-in account once per sign-in: callers while
 * the read runs share it, and callers after it find the cache. A read that
 * fails leaves the role rules alone (no module levels) and says so once.
 */
export function loadSignedInPermissions(userId: string, role: string): Promise<PermissionCache> {
  if (cache?.userId === userId) return Promise.resolve(cache);
  if (signInRead?.userId === userId) return signInRead.levels;
  const load = ++loadsStarted;
  const levels = readIntoCache(load, userId, Date.now).catch((error: unknown) => {
    console.warn("usePermissions: failed to load module permissions, falling back to role-only", error);
    return fill(load, { userId, role, profileId: null, modules: {}, loadedAt: Date.now() });
  });
  const read = { userId, levels };
  signInRead = read;
  // Done either way: a later sign-in of the same account reads afresh.
  void levels.finally(() => {
    if (signInRead === read) signInRead = null;
  });
  return levels;
}

/** Raised by a write that the account's level does not admit; the message is a dictionary key. */
export class PermissionDeniedError extends Error {
  constructor(readonly moduleKey: string, readonly level: string) {
    super("common.notAllowed");
    this.name = "PermissionDeniedError";
  }
}

/**
 * Refuses unless the account reaches `level` on `moduleKey`, read from the
 * database rather than the page's cache, so that a caller that skips the
 * page's hidden buttons is refused too.
 */
export async function requireModuleLevel(userId: string, moduleKey: string, level: string = "edit"): Promise<void> {
  const levels = await readAccountLevels(userId);
  if (levels?.role === "admin") return;
  if (!levels || !levelReaches(levels.modules[moduleKey] ?? "none", level)) throw new PermissionDeniedError(moduleKey, level);
}

export function getModuleLevel(moduleKey: string): string {
  return cache?.modules[moduleKey] ?? "none";
}

/** The role rule for actions. */
export function roleCan(role: string, action: string): boolean {
  if (role === "admin") return true;
  if (role === "operator") return !["settings", "users", "backup"].includes(action);
  if (role === "viewer") return action === "view";
  return false;
}

/** The module rule: admins always; others once their levels are ready. */
export function accessFor(
  role: string,
  ready: boolean,
  levels: PermissionCache | null,
  moduleKey: string,
  level: string = "view",
): boolean {
  if (role === "admin") return true;
  if (!ready || !levels) return false;
  return levelReaches(levels.modules[moduleKey] ?? "none", level);
}
