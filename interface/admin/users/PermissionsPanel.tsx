import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices";
import { errorText } from "../../shell/notices/errorText";
import type { FieldErrors } from "../../shell/components/useFieldErrors";
import { query } from "../../shell/data/db";
import { AdminOnlyCard } from "./UsersPage";
import { RoleDefaultsTable } from "./RoleDefaultsTable";
import { ProfilesList } from "./ProfilesList";
import { AssignmentTable } from "./AssignmentTable";
import { ProfileEditor } from "./ProfileEditor";
import { listProfiles, moduleKeys, roleDefaults, type ProfileRow, type RoleDefaults } from "./permissionsQueries";
import { UsersError } from "./usersQueries";

export interface PanelAccount {
  id: string;
  username: string;
  permission_profile_id: string | null;
}

interface Loaded {
  keys: string[];
  profiles: ProfileRow[];
  accounts: PanelAccount[];
  defaults: RoleDefaults;
}

export function PermissionsPanel({ selectedUserId, onMutate }: { selectedUserId: string; onMutate(): void }) {
  const { t } = useTranslation();
  const { user } = useAuth();
  const { isAdmin } = usePermissions();
  const toast = useToast();
  const [data, setData] = useState<Loaded | null>(null);
  const [profileId, setProfileId] = useState<string | null>(null);

  const reload = useCallback(async () => {
    try {
      const [keys, profiles, accounts, defaults] = await Promise.all([
        moduleKeys(),
        listProfiles(),
        query<PanelAccount & Record<string, unknown>>("SELECT id, username, permission_profile_id FROM users ORDER BY username"),
        roleDefaults(),
      ]);
      setData({ keys, profiles, accounts, defaults });
    } catch (error) {
      toast.error(`${t("permissions.loadFailed")}: ${errorText(error, t)}`);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, []);

  useEffect(() => {
    if (isAdmin) void reload();
  }, [isAdmin, reload]);

  if (!user || !isAdmin) return <AdminOnlyCard />;
  if (!data) return <p className="muted">{t("common.loading")}</p>;

  /** Runs a write, then the notice and a reload; a refusal shows its text, beside its field when `fields` shows it. True when written. */
  const act: Act = async (write, notice, alsoPage = false, fields) => {
    let done = false;
    try {
      await write();
      toast.success(notice);
      done = true;
    } catch (error) {
      if (!fields?.take(error)) toast.error(error instanceof UsersError ? t(error.key) : `${t("common.error")}: ${errorText(error, t)}`);
    }
    await reload();
    if (alsoPage) onMutate();
    return done;
  };

  const selectedProfile = data.profiles.find((p) => p.id === profileId) ?? null;
  return (
    <div className="permissions-panel">
      <RoleDefaultsTable actorId={user.id} defaults={data.defaults} act={act} />
      <ProfilesList
        actorId={user.id}
        profiles={data.profiles}
        selectedId={profileId}
        onSelect={setProfileId}
        onDeleted={(id) => id === profileId && setProfileId(null)}
        act={act}
      />
      <AssignmentTable actorId={user.id} accounts={data.accounts} profiles={data.profiles} highlightId={selectedUserId} act={act} />
      {selectedProfile ? (
        <ProfileEditor key={selectedProfile.id} actorId={user.id} profile={selectedProfile} moduleKeys={data.keys} />
      ) : (
        <p className="muted">{t("permissions.selectProfile")}</p>
      )}
    </div>
  );
}

export type Act = (write: () => Promise<unknown>, notice: string, alsoPage?: boolean, fields?: FieldErrors) => Promise<boolean>;
