import { useTranslation } from "react-i18next";
import { moduleCatalog } from "../../shell/nav/moduleCatalog";
import { ModuleIcon } from "../../shell/nav";
import type { Act } from "./PermissionsPanel";
import { setSystemLevel, sharedLevel, SYSTEM_LEVELS, type RoleDefaults } from "./permissionsQueries";
import { ROLES, roleLabelKey } from "./usersQueries";

const MIXED = "__mixed__";

export function RoleDefaultsTable({ actorId, defaults, act }: { actorId: string; defaults: RoleDefaults; act: Act }) {
  const { t } = useTranslation();
  return (
    <section className="permissions-block">
      <h3>{t("permissions.bulkSetTitle")}</h3>
      <p className="muted">{t("permissions.bulkSetHelp")}</p>
      <table className="permissions-table">
        <thead>
          <tr>
            <th scope="col">{t("permissions.system")}</th>
            {ROLES.map((r) => (
              <th key={r} scope="col">
                {t(roleLabelKey(r))}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {moduleCatalog.map((system) => {
            const modules = system.modules.map((m) => m.id);
            return (
              <tr key={system.id} data-testid={`system-${system.id}`}>
                <th scope="row">
                  <span className="row">
                    <ModuleIcon icon={system.icon} size={16} />
                    {t(system.i18nKey)}
                    <span className="muted">
                      ({modules.length} {t("permissions.modulesLabel")})
                    </span>
                  </span>
                </th>
                {ROLES.map((role) => {
                  const shared = sharedLevel(defaults, role, modules);
                  return (
                    <td key={role}>
                      <select
                        aria-label={`${t(system.i18nKey)}: ${t(roleLabelKey(role))}`}
                        value={shared ?? MIXED}
                        onChange={(e) => {
                          const level = e.target.value;
                          if (level === MIXED) return;
                          void act(
                            () => setSystemLevel(actorId, role, modules, level),
                            t("permissions.bulkSetSuccess", { count: modules.length }),
                          );
                        }}
                      >
                        {shared === null || !(SYSTEM_LEVELS as readonly string[]).includes(shared) ? (
                          <option value={shared ?? MIXED}>— {shared === null ? t("permissions.mixed") : t(`permissions.level_${shared}`)} —</option>
                        ) : null}
                        {SYSTEM_LEVELS.map((l) => (
                          <option key={l} value={l}>
                            {t(`permissions.level_${l}`)}
                          </option>
                        ))}
                      </select>
                    </td>
                  );
                })}
              </tr>
            );
          })}
        </tbody>
      </table>
    </section>
  );
}
