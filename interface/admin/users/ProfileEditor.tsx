import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useToast } from "../../shell/notices";
import { PROFILE_LEVELS, NEW_PROFILE_LEVEL, profileLevels, saveProfileLevels, type ProfileRow } from "./permissionsQueries";

const LEVEL_COLOURS: Record<string, string> = {
  full: "var(--success)",
  edit: "var(--accent)",
  read: "var(--teal)",
  view: "var(--text-muted)",
  none: "var(--danger)",
};

/** The module label: its navigation name when there is one, else the key. */
function useModuleLabel() {
  const { t, i18n } = useTranslation();
  return (key: string) => (i18n.exists(`modules.${key}.name`) ? t(`modules.${key}.name`) : key);
}

export function ProfileEditor({ actorId, profile, moduleKeys }: { actorId: string; profile: ProfileRow; moduleKeys: string[] }) {
  const { t } = useTranslation();
  const toast = useToast();
  const label = useModuleLabel();
  const [stored, setStored] = useState<Record<string, string> | null>(null);
  const [changes, setChanges] = useState<Record<string, string>>({});
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    let live = true;
    profileLevels(profile.id).then(
      (levels) => live && setStored(levels),
      (error) => toast.error(`${t("common.error")}: ${String(error)}`),
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [profile.id]);

  if (!stored) return <p className="muted">{t("common.loading")}</p>;

  const save = async () => {
    setSaving(true);
    try {
      const next = { ...stored, ...changes };
      await saveProfileLevels(actorId, profile.id, next);
      setStored(next);
      setChanges({});
      toast.success(t("common.success"));
    } catch (error) {
      toast.error(`${t("common.error")}: ${String(error)}`);
    } finally {
      setSaving(false);
    }
  };

  return (
    <section className="permissions-block" data-testid="profile-editor">
      <div className="row">
        <div>
          <h3>{profile.name}</h3>
          {profile.description && <p className="muted">{profile.description}</p>}
        </div>
        <button type="button" className="btn btn-primary" disabled={saving} onClick={() => void save()}>
          {t("common.save")}
        </button>
      </div>
      <table className="permissions-table">
        <thead>
          <tr>
            <th scope="col">{t("permissions.module")}</th>
            {PROFILE_LEVELS.map((l) => (
              <th key={l} scope="col" style={{ color: LEVEL_COLOURS[l] }}>
                {t(`permissions.level_${l}`)}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {moduleKeys.map((key) => {
            const level = changes[key] ?? stored[key] ?? NEW_PROFILE_LEVEL;
            return (
              <tr key={key}>
                <th scope="row">{label(key)}</th>
                {PROFILE_LEVELS.map((l) => (
                  <td key={l}>
                    <input
                      type="radio"
                      name={`level-${key}`}
                      aria-label={`${label(key)}: ${t(`permissions.level_${l}`)}`}
                      checked={level === l}
                      onChange={() => setChanges((c) => ({ ...c, [key]: l }))}
                    />
                  </td>
                ))}
              </tr>
            );
          })}
        </tbody>
      </table>
    </section>
  );
}
