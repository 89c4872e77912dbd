import { useCallback, useEffect, useMemo, useSyncExternalStore } from "react";
import { useAuth } from "../auth/AuthProvider";
import { moduleCatalog, type CatalogModule, type CatalogSystemEntry } from "../nav/moduleCatalog";
import { accessFor, getPermissionCache, loadSignedInPermissions, roleCan, setPermissionCache, subscribePermissionCache } from "./permissions";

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
  const role = (user?.role as string | undefined) || "viewer";
  // Every component reads the one cache, so one read per sign-in serves them all.
  const levels = useSyncExternalStore(subscribePermissionCache, getPermissionCache);
  const ready = userId !== null && levels?.userId === userId;

  useEffect(() => {
    if (!userId) {
      if (getPermissionCache()) setPermissionCache(null);
      return;
    }
    void loadSignedInPermissions(userId, role);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [userId]);

  const can = useCallback((action: string) => roleCan(role, action), [role]);
  const canAccess = useCallback(
    (moduleKey: string, level = "view") => accessFor(role, ready, levels, moduleKey, level),
    [role, ready, levels],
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
