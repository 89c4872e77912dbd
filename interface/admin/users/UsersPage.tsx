import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { UserPlus } from "lucide-react";
import { PageHeader, SidePanel } from "../../shell/components";
import { useAuth } from "../../shell/auth";
import { usePermissions } from "../../shell/permissions";
import { useToast } from "../../shell/notices";
import { AccountTable } from "./AccountTable";
import { AddAccountDialog } from "./AddAccountDialog";
import { PermissionsPanel } from "./PermissionsPanel";
import { listAccountsForAdmin, type AccountListRow } from "./usersQueries";
import "./users.css";

export function AdminOnlyCard() {
  const { t } = useTranslation();
  return (
    <div className="users-card" data-testid="users-no-access">
      <p>{t("users.noAccess")}</p>
    </div>
  );
}

export default function UsersPage() {
  const { t } = useTranslation();
  const { user } = useAuth();
  const { isAdmin } = usePermissions();
  const toast = useToast();
  const [accounts, setAccounts] = useState<AccountListRow[] | null>(null);
  const [adding, setAdding] = useState(false);
  const [selected, setSelected] = useState<AccountListRow | null>(null);

  const reload = useCallback(async () => {
    if (!user || !isAdmin) return;
    try {
      setAccounts(await listAccountsForAdmin(user.id));
    } catch (error) {
      toast.error(`${t("common.error")}: ${String(error)}`);
      setAccounts([]);
    }
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [user?.id, isAdmin]);

  useEffect(() => {
    void reload();
  }, [reload]);

  if (!user || !isAdmin) {
    return (
      <div className="page users-page">
        <PageHeader title={t("users.title")} subtitle={t("users.subtitle")} />
        <AdminOnlyCard />
      </div>
    );
  }

  return (
    <div className="page users-page">
      <PageHeader
        title={t("users.title")}
        subtitle={t("users.subtitle")}
        actions={
          <button type="button" className="btn btn-primary" onClick={() => setAdding(true)}>
            <UserPlus size={16} aria-hidden="true" /> {t("users.addUser")}
          </button>
        }
      />
      <AccountTable accounts={accounts} selfId={user.id} onChanged={reload} onSelect={setSelected} />
      <AddAccountDialog open={adding} actorId={user.id} onClose={() => setAdding(false)} onAdded={reload} />
      <SidePanel
        isOpen={selected !== null}
        onClose={() => setSelected(null)}
        title={selected ? selected.display_name || selected.username : ""}
        accent="var(--sys-admin)"
        width="min(720px, 100vw)"
      >
        {selected && <PermissionsPanel selectedUserId={selected.id} onMutate={reload} />}
      </SidePanel>
    </div>
  );
}
