import { useCallback, useEffect, useMemo, useState } from "react";
import { useAuth } from "../auth/AuthProvider";
import { moduleCatalog, type CatalogModule, type CatalogSystemEntry } from "../nav/moduleCatalog";
import { accessFor, getPermissionCache, loadModulePermissions, roleCan, setPermissionCache } from "./permissions";

export interface Permissions {
  role: string;
  isAdmin: boolean;
  can(action: string): boolean;
  canEdit: boolean;
  canCreate: boolean;
  canDelete: boolean;
  canView: boolean;
  canAccess(moduleKey: string, level?: string): boolean;
  permissionsReady: boolean;
}

export function usePermissions(): Permissions {
  const { user } = useAuth();
  const userId = user?.id ?? null;
  const [ready, setReady] = useState(() => userId !== null && getPermissionCache()?.userId === userId);

  useEffect(() => {
    let live = true;
    if (!userId) {
      setPermissionCache(null);
      setReady(false);
      return;
    }
    if (getPermissionCache()?.userId === userId) {
      setReady(true);
      return;
    }
    setReady(false);
    loadModulePermissions(userId).then(
      (levels) => {
        if (!live) return;
        // Still wanted for this account: make sure they are the ones cached.
        if (getPermissionCache()?.userId !== userId) setPermissionCache(levels);
        setReady(true);
      },
      (error) => {
        console.warn("usePermissions: failed to load module permissions, falling back to role-only", error);
        if (!live) return;
        setPermissionCache({ userId, role: user?.role ?? "viewer", profileId: null, modules: {}, loadedAt: Date.now() });
        setReady(true);
      },
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [userId]);

  const role = (user?.role as string | undefined) || "viewer";
  const can = useCallback((action: string) => roleCan(role, action), [role]);
  const canAccess = useCallback(
    (moduleKey: string, level = "view") => {
      const levels = getPermissionCache();
      return accessFor(role, ready && levels?.userId === userId, levels, moduleKey, level);
    },
    [role, ready, userId],
  );

  return useMemo(
    () => ({
      role,
      isAdmin: role === "admin",
      can,
      canEdit: can("edit"),
      canCreate: can("create"),
      canDelete: can("delete"),
      canView: can("view"),
      canAccess,
      permissionsReady: ready,
    }),
    [role, can, canAccess, ready],
  );
}

export interface CatalogSystem<M extends { id: string } = { id: string }> {
  id: string;
  modules: M[];
}

/** The systems and modules of a catalog (the module catalog unless given) that the signed-in user may view. */
export function useVisibleSystems<M extends { id: string } = CatalogModule, S extends CatalogSystem<M> = CatalogSystemEntry & CatalogSystem<M>>(
  catalog: S[] = moduleCatalog as unknown as S[],
) {
  const { isAdmin, canAccess } = usePermissions();
  return useMemo(() => {
    const visibleModulesOf = (systemId: string): M[] => {
      const system = catalog.find((s) => s.id === systemId);
      if (!system) return [];
      return isAdmin ? system.modules : system.modules.filter((m) => canAccess(m.id, "view"));
    };
    const visibleSystems = catalog.filter((s) => visibleModulesOf(s.id).length > 0);
    return { visibleSystems, visibleModulesOf, hasAnyAccess: visibleSystems.length > 0 };
  }, [catalog, isAdmin, canAccess]);
}
