// @vitest-environment jsdom
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { startHeadlessHost, type HeadlessHost } from "../testing/headlessHost";
import { insertUser } from "../testing/testDb";
import { execute } from "../data/db";
import { createElement, type ReactNode } from "react";
import { act, renderHook, waitFor } from "@testing-library/react";
import { AuthProvider, useAuth } from "../auth/AuthProvider";
import { saveSession } from "../auth/session";
import { moduleCatalog } from "../nav/moduleCatalog";
import {
  accessFor, getModuleLevel, getPermissionCache, levelReaches, loadModulePermissions, requireModuleLevel, roleCan, setPermissionCache,
} from "./permissions";
import { usePermissions, useVisibleSystems } from "./usePermissions";

let host: HeadlessHost;
let operatorId: string;
let viewerId: string;
beforeAll(async () => {
  host = await startHeadlessHost();
  await execute("INSERT INTO permission_profiles (id, name) VALUES ('p-stock', 'Stock readers')");
  await execute(
    "INSERT INTO module_permissions (id, profile_id, module_key, access_level) VALUES ('mp1', 'p-stock', 'stock', 'read')",
  );
  operatorId = await insertUser("operator1", "operator", "p-stock");
  viewerId = await insertUser("viewer1", "viewer");
});
afterAll(async () => host?.stop());

describe("module permissions", () => {
  it("gives an admin every module before any levels are loaded", () => {
    expect(accessFor("admin", false, null, "settings", "full")).toBe(true);
    expect(accessFor("operator", false, null, "dashboard", "view")).toBe(false);
  });

  it.each([
    // [who, module, level, expected]: operator's profile sets stock to "read" over the role's "edit".
    ["operator", "stock", "view", true],
    ["operator", "stock", "read", true],
    ["operator", "stock", "edit", false],
    ["operator", "print_jobs", "edit", true], // role default "edit"
    ["operator", "settings", "edit", false], // role default "view"
    ["viewer", "dashboard", "view", true],
    ["viewer", "dashboard", "read", false],
    ["viewer", "finance", "view", false], // seeded "none"
    ["viewer", "no_such_module", "view", false],
  ] as const)("%s on %s at %s: %s", async (who, moduleKey, level, expected) => {
    const cache = await loadModulePermissions(who === "operator" ? operatorId : viewerId);
    expect(accessFor(cache.role, true, cache, moduleKey, level)).toBe(expected);
  });

  it("reads 'none' for a key in neither table and for an unknown account", async () => {
    await loadModulePermissions(viewerId);
    expect(getModuleLevel("no_such_module")).toBe("none");
    const missing = await loadModulePermissions("no-such-account");
    expect(missing).toMatchObject({ role: "viewer", profileId: null, modules: {} });
    expect(getModuleLevel("dashboard")).toBe("none");
  });

  it("keeps the levels of the account signed in now when an earlier account's load ends later", async () => {
    // The operator's load reads its profile as well, so it ends after the viewer's.
    const earlier = loadModulePermissions(operatorId);
    setPermissionCache(null); // the operator signs out
    const now = await loadModulePermissions(viewerId);
    expect((await earlier).userId).toBe(operatorId);
    expect(getPermissionCache()).toEqual(now);
  });

  it("refuses a write below the asked level from the stored levels, whatever the page's cache holds", async () => {
    const admin = await insertUser("admin-writes", "admin");
    setPermissionCache({ userId: viewerId, role: "admin", profileId: null, modules: {}, loadedAt: 0 });
    const cases: [string, string, string, boolean][] = [
      [admin, "finance", "full", true],
      [operatorId, "print_jobs", "edit", true],
      [operatorId, "stock", "edit", false], // the profile lowers it to "read"
      [operatorId, "stock", "read", true],
      [viewerId, "dashboard", "edit", false],
      ["no-such-account", "dashboard", "view", false],
    ];
    for (const [who, moduleKey, level, allowed] of cases) {
      const outcome = requireModuleLevel(who, moduleKey, level);
      if (allowed) await expect(outcome).resolves.toBeUndefined();
      else await expect(outcome).rejects.toThrow("common.notAllowed");
    }
    setPermissionCache(null);
  });

  it("applies the role rules and the level order", () => {
    expect(["settings", "users", "backup", "edit"].map((a) => roleCan("operator", a))).toEqual([false, false, false, true]);
    expect(["view", "edit"].map((a) => roleCan("viewer", a))).toEqual([true, false]);
    expect(roleCan("guest", "view")).toBe(false);
    expect([levelReaches("full", "edit"), levelReaches("view", "read"), levelReaches("owner", "none")]).toEqual([true, false, false]);
  });
});

describe("visible systems", () => {
  const wrapper = ({ children }: { children: ReactNode }) => createElement(AuthProvider, null, children);
  const signedInAs = (id: string, role: string) => {
    setPermissionCache(null);
    saveSession({ id, username: role, display_name: null, language: "pl", role, created_at: "" });
  };

  it("filters the module catalog by the viewer's levels, without being given the catalog", async () => {
    signedInAs(viewerId, "viewer");
    const { result } = renderHook(() => useVisibleSystems(), { wrapper });
    // Seeded for viewers: dashboard, analytics, calculator "view"; finance and ksef "none".
    await waitFor(() => expect(result.current?.visibleModulesOf("accounting").map((m) => m.id)).toEqual(["dashboard", "analytics", "calculator"]));
    expect(result.current.visibleModulesOf("no_such_system")).toEqual([]);
    expect(result.current.hasAnyAccess).toBe(true);
  });

  it("shows an admin every system and module", async () => {
    const adminId = await insertUser("admin-visible", "admin");
    signedInAs(adminId, "admin");
    const { result } = renderHook(() => ({ p: usePermissions(), v: useVisibleSystems() }), { wrapper });
    await waitFor(() => expect(result.current?.p.permissionsReady).toBe(true));
    expect(result.current.v.visibleSystems.map((s) => s.id)).toEqual(moduleCatalog.map((s) => s.id));
    expect(result.current.v.visibleModulesOf("admin")).toHaveLength(moduleCatalog.find((s) => s.id === "admin")!.modules.length);
  });
});

describe("the signed-in account's levels", () => {
  const wrapper = ({ children }: { children: ReactNode }) => createElement(AuthProvider, null, children);
  const session = (id: string, role: string) => ({ id, username: role, display_name: null, language: "pl", role, created_at: "" });
  const accountReads = (spy: { mock: { calls: unknown[][] } }) =>
    spy.mock.calls.filter(([, args]) => String((args as { query?: string }).query).startsWith("SELECT role, permission_profile_id FROM users")).length;
  // As many components as the shell mounts at sign-in, each with its own hook.
  const useShell = () => ({
    auth: useAuth(),
    hooks: [usePermissions(), usePermissions(), usePermissions(), usePermissions(), usePermissions(), usePermissions(), usePermissions()],
  });

  it("reads them once for all the components that mount at sign-in, and again at the next sign-in", async () => {
    setPermissionCache(null);
    saveSession(session(operatorId, "operator"));
    const reads = vi.spyOn(host.client, "invoke");
    try {
      const { result } = renderHook(useShell, { wrapper });
      await waitFor(() => expect(result.current?.hooks.every((p) => p.permissionsReady)).toBe(true));
      expect(result.current.hooks.map((p) => p.canAccess("stock", "edit"))).toEqual(Array(7).fill(false));
      expect(result.current.hooks.map((p) => p.canAccess("stock", "read"))).toEqual(Array(7).fill(true));
      expect(accountReads(reads)).toBe(1);

      // The profile is edited while the operator is signed in; signing in again reads it afresh.
      await execute("UPDATE module_permissions SET access_level = 'edit' WHERE id = 'mp1'");
      act(() => result.current.auth.logout());
      act(() => result.current.auth.setUser(session(operatorId, "operator")));
      await waitFor(() => expect(result.current.hooks.every((p) => p.canAccess("stock", "edit"))).toBe(true));
      expect(accountReads(reads)).toBe(2);
    } finally {
      reads.mockRestore();
      await execute("UPDATE module_permissions SET access_level = 'read' WHERE id = 'mp1'");
    }
  });

  it("never shows the next account the levels of the one before, even while that one's read is still running", async () => {
    setPermissionCache(null);
    saveSession(session(operatorId, "operator"));
    // Every render's view of the rights: who is signed in, ready, and a level only the operator has.
    const seen: { who: string | undefined; ready: boolean; editsJobs: boolean }[] = [];
    const { result } = renderHook(
      () => {
        const s = useShell();
        for (const p of s.hooks) seen.push({ who: s.auth.user?.id, ready: p.permissionsReady, editsJobs: p.canAccess("print_jobs", "edit") });
        return s;
      },
      { wrapper },
    );
    // Switched as soon as the operator's read has started, then once more after it has answered.
    await waitFor(() => expect(result.current).not.toBeNull());
    act(() => result.current.auth.setUser(session(viewerId, "viewer")));
    await waitFor(() => expect(result.current.hooks.every((p) => p.permissionsReady)).toBe(true));
    act(() => result.current.auth.setUser(session(operatorId, "operator")));
    await waitFor(() => expect(result.current.hooks.every((p) => p.canAccess("print_jobs", "edit"))).toBe(true));
    act(() => result.current.auth.setUser(session(viewerId, "viewer")));
    await waitFor(() => expect(result.current.hooks.every((p) => p.permissionsReady)).toBe(true));

    const viewerRenders = seen.filter((r) => r.who === viewerId);
    expect(viewerRenders.some((r) => r.ready)).toBe(true);
    expect(viewerRenders.filter((r) => r.editsJobs)).toEqual([]);
    expect(getPermissionCache()).toMatchObject({ userId: viewerId, role: "viewer" });
  });
});
