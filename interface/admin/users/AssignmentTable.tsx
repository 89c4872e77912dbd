import { useTranslation } from "react-i18next";
import type { Act, PanelAccount } from "./PermissionsPanel";
import { assignProfile, type ProfileRow } from "./permissionsQueries";

interface Props {
  actorId: string;
  accounts: PanelAccount[];
  profiles: ProfileRow[];
  highlightId: string;
  act: Act;
}

export function AssignmentTable({ actorId, accounts, profiles, highlightId, act }: Props) {
  const { t } = useTranslation();
  return (
    <section className="permissions-block">
      <h3>{t("permissions.assignToUsers")}</h3>
      <table className="permissions-table">
        <tbody>
          {accounts.map((a) => (
            <tr key={a.id} className={a.id === highlightId ? "permissions-row--highlight" : undefined}>
              <th scope="row">{a.username}</th>
              <td>
                <select
                  aria-label={`${t("permissions.assignToUsers")}: ${a.username}`}
                  value={a.permission_profile_id ?? ""}
                  onChange={(e) => void act(() => assignProfile(actorId, a.id, e.target.value || null), t("common.success"), true)}
                >
                  <option value="">— {t("permissions.default")} —</option>
                  {profiles.map((p) => (
                    <option key={p.id} value={p.id}>
                      {p.name}
                    </option>
                  ))}
                </select>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
    </section>
  );
}
