export { usePermissions, useVisibleSystems, type Permissions, type CatalogSystem } from "./usePermissions";
export {
  LEVELS,
  levelRank,
  levelReaches,
  loadModulePermissions,
  requireModuleLevel,
  PermissionDeniedError,
  getModuleLevel,
  roleCan,
  accessFor,
  getPermissionCache,
  setPermissionCache,
  type Level,
  type PermissionCache,
} from "./permissions";
