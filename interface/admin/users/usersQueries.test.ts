import { afterAll, beforeAll, describe, expect, it } from "vitest";
import bcrypt from "bcryptjs";
import { startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { countRows, insertUser } from "../../shell/testing/testDb";
import { execute, query } from "../../shell/data/db";
import { moduleCatalog } from "../../shell/nav/moduleCatalog";
import { addAccount, changeRole, deleteAccount, listAccountsForAdmin } from "./usersQueries";
import {
  FIXED_MODULE_KEYS, assignProfile, createProfile, deleteProfile, listProfiles, moduleKeys, profileLevels,
  roleDefaults, saveProfileLevels, setSystemLevel, sharedLevel,
} from "./permissionsQueries";

let host: HeadlessHost;
let admin: string;
let operator: string;
beforeAll(async () => {
  host = await startHeadlessHost();
  admin = await insertUser("chief", "admin");
  operator = await insertUser("worker", "operator");
}, 30_000);
afterAll(async () => host?.stop());

const refusal = (p: Promise<unknown>) => p.then(() => "accepted", (e: Error & { key?: string }) => e.key ?? e.message);

describe("adding an account", () => {
  // One after the other: later rows see the accounts the earlier ones added.
  it.each([
    { username: "  Anna ", password: "Warsztat-2026", outcome: "accepted", stored: "anna" },
    { username: "ANNA", password: "Warsztat-2026", outcome: "auth.usernameTaken", stored: null },
    { username: "Chief", password: "Warsztat-2026", outcome: "auth.usernameTaken", stored: null },
    // The first administrator's rule, not a weaker one: an added account is as much a door to the data.
    { username: "bob", password: "abcd", outcome: "authPicker.password_too_short", stored: null },
    { username: "bob", password: "Abc-12345", outcome: "authPicker.password_too_short", stored: null },
    { username: "bob", password: "abcdefghijkl", outcome: "authPicker.password_weak", stored: null },
    { username: "   ", password: "Warsztat-2026", outcome: "auth.usernameRequired", stored: null },
    { username: "Bo", password: "Warsztat-2026", outcome: "auth.usernameTooShort", stored: null },
    { username: "Bob", password: "drukarnia3D!", outcome: "accepted", stored: "bob" },
  ])("$username / $password: $outcome", async ({ username, password, outcome, stored }) => {
    const before = await countRows("users");
    expect(await refusal(addAccount(admin, { username, password, displayName: "" }))).toBe(outcome);
    expect(await countRows("users")).toBe(before + (stored ? 1 : 0));
    if (!stored) return;
    const [row] = await query<{ id: string; display_name: string; role: string; language: string; password_hash: string }>(
      "SELECT * FROM users WHERE username = ?", [stored],
    );
    expect([row.display_name, row.role, row.language]).toEqual([username.trim(), "operator", "pl"]);
    expect(await bcrypt.compare(password, row.password_hash)).toBe(true);
    expect(row.password_hash).toMatch(/^\$2[aby]\$10\$/);
    expect(await countRows("settings", "user_id = ?", [row.id])).toBe(1);
    expect(await countRows("warehouses", "user_id = ?", [row.id])).toBe(0);
  });

  it("adds the account and its settings row together or not at all", async () => {
    await execute("CREATE TEMP TRIGGER fail_settings BEFORE INSERT ON settings BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    try {
      await expect(addAccount(admin, { username: "carol", password: "Warsztat-2026" })).rejects.toThrow(/disk full/);
    } finally {
      await execute("DROP TRIGGER fail_settings");
    }
    expect(await countRows("users", "username = 'carol'")).toBe(0);
  });

  it("refuses every account change to a non-administrator", async () => {
    const results = await Promise.all([
      refusal(addAccount(operator, { username: "sneaky", password: "Warsztat-2026", role: "admin" })),
      refusal(changeRole(operator, operator, "admin")),
      refusal(deleteAccount(operator, admin)),
      refusal(listAccountsForAdmin(operator)),
      refusal(setSystemLevel(operator, "operator", ["users"], "full")),
      refusal(createProfile(operator, "mine", "")),
    ]);
    expect(results).toEqual(Array(6).fill("users.noAccess"));
    expect(await query("SELECT role FROM users WHERE id = ?", [operator])).toEqual([{ role: "operator" }]);
  });
});

describe("roles and deletion", () => {
  it.each([
    { who: "self", role: "operator", outcome: "users.cantDemoteSelf", stored: "admin" },
    { who: "self", role: "admin", outcome: "accepted", stored: "admin" },
    { who: "other", role: "viewer", outcome: "accepted", stored: "viewer" },
    { who: "other", role: "owner", outcome: "users.roleUnknown", stored: "viewer" },
  ])("$who to $role: $outcome", async ({ who, role, outcome, stored }) => {
    const target = who === "self" ? admin : operator;
    expect(await refusal(changeRole(admin, target, role))).toBe(outcome);
    expect(await query("SELECT role FROM users WHERE id = ?", [target])).toEqual([{ role: stored }]);
  });

  it("never deletes one's own account, and deletes another with its data", async () => {
    expect(await refusal(deleteAccount(admin, admin))).toBe("users.cantDeleteSelf");
    const gone = await addAccount(admin, { username: "leaver", password: "Warsztat-2026" });
    await deleteAccount(admin, gone);
    expect(await refusal(deleteAccount(admin, gone))).toBe("users.accountMissing"); // deleted meanwhile, in another window
    expect([await countRows("users", "id = ?", [gone]), await countRows("settings", "user_id = ?", [gone])]).toEqual([0, 0]);
    expect(await countRows("users", "id = ?", [admin])).toBe(1);
  });

  it("lists the accounts oldest first", async () => {
    const names = (await listAccountsForAdmin(admin)).map((a) => a.username);
    expect(names.slice(0, 2)).toEqual(["chief", "worker"]);
  });
});

describe("role defaults per system", () => {
  it("sets the fleet system to edit for operators: six rows, one shared level", async () => {
    const fleet = moduleCatalog.find((s) => s.id === "fleet")!.modules.map((m) => m.id);
    expect(await setSystemLevel(admin, "operator", fleet, "edit")).toBe(6);
    const rows = await query<{ level: string }>(
      `SELECT level FROM default_permissions WHERE role = 'operator' AND module IN (${fleet.map(() => "?").join(",")})`, fleet,
    );
    expect(rows.map((r) => r.level)).toEqual(Array(6).fill("edit"));
    const defaults = await roleDefaults();
    expect(sharedLevel(defaults, "operator", fleet)).toBe("edit");
    expect(sharedLevel(defaults, "viewer", [...fleet, "no_such_module"])).toBeNull();
    expect(sharedLevel({ admin: {}, operator: {}, viewer: {} }, "viewer", ["a", "b"])).toBe("none");
  });

  it("refuses a level not offered for a whole system, and a role that does not exist", async () => {
    expect(await refusal(setSystemLevel(admin, "viewer", ["printers"], "read"))).toBe("permissions.levelUnknown");
    expect(await refusal(setSystemLevel(admin, "owner", ["printers"], "edit"))).toBe("users.roleUnknown");
  });
});

describe("profiles", () => {
  it("starts a profile with every module at read, and a save without changes writes the same rows", async () => {
    await expect(createProfile(admin, "   ", "ignored")).rejects.toMatchObject({ key: "permissions.nameRequired", field: "profileName" });
    expect(await countRows("permission_profiles", "description = 'ignored'")).toBe(0);
    const id = (await createProfile(admin, " Packers ", " "))!;
    const keys = await moduleKeys();
    expect(keys).toEqual([...keys].sort());
    expect(keys).toEqual(expect.arrayContaining([...FIXED_MODULE_KEYS]));
    const levels = await profileLevels(id);
    expect(Object.keys(levels).sort()).toEqual(keys);
    expect(new Set(Object.values(levels))).toEqual(new Set(["read"]));
    await saveProfileLevels(admin, id, levels);
    expect(await profileLevels(id)).toEqual(levels);
    expect(await query("SELECT name, description, created_by FROM permission_profiles WHERE id = ?", [id])).toEqual([
      { name: "Packers", description: null, created_by: admin },
    ]);
  });

  it("keeps the old rows when a save fails half-way", async () => {
    const id = (await createProfile(admin, "Fragile", ""))!;
    const before = await profileLevels(id);
    await execute(
      "CREATE TEMP TRIGGER fail_users_level BEFORE INSERT ON module_permissions WHEN NEW.module_key = 'users' BEGIN SELECT RAISE(ABORT, 'disk full'); END",
    );
    try {
      await expect(saveProfileLevels(admin, id, { ...before, printers: "full", users: "none" })).rejects.toThrow(/disk full/);
    } finally {
      await execute("DROP TRIGGER fail_users_level");
    }
    expect(await profileLevels(id)).toEqual(before);
  });

  it("deleting a profile leaves its former users on the role defaults", async () => {
    const id = (await createProfile(admin, "Temporary", "for a week"))!;
    await assignProfile(admin, operator, id);
    expect((await listProfiles()).find((p) => p.id === id)?.users_count).toBe(1);
    await deleteProfile(admin, id);
    expect(await query("SELECT permission_profile_id FROM users WHERE id = ?", [operator])).toEqual([{ permission_profile_id: null }]);
    expect([await countRows("permission_profiles", "id = ?", [id]), await countRows("module_permissions", "profile_id = ?", [id])]).toEqual([0, 0]);
  });
});
