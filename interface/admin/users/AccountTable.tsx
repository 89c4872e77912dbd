import { useTranslation } from "react-i18next";
import { Eye, Shield, Trash2 } from "lucide-react";
import { DataTable, type Column } from "../../shell/table";
import { Skeleton } from "../../shell/components";
import { useConfirm, useToast } from "../../shell/notices";
import { UserAvatar, uploadAvatar, removeAvatar, AVATAR_TYPES } from "../../shell/theme";
import { open } from "../../shell/host/dialog";
import { formatDate } from "../../shell/format";
import { changeRole, deleteAccount, ROLES, UsersError, type AccountListRow, roleLabelKey } from "./usersQueries";
import { failureNotice } from "../../shell/notices/errorText";


function RoleIcon({ role }: { role: string }) {
  if (role === "admin") return <Shield size={16} color="var(--neon-gold)" aria-hidden="true" />;
  if (role === "operator") return <Shield size={16} color="var(--teal)" aria-hidden="true" />;
  return <Eye size={16} color="var(--text-muted)" aria-hidden="true" />;
}

interface Props {
  accounts: AccountListRow[] | null;
  selfId: string;
  onChanged(): Promise<void>;
  onSelect(account: AccountListRow): void;
}

export function AccountTable({ accounts, selfId, onChanged, onSelect }: Props) {
  const { t, i18n } = useTranslation();
  const toast = useToast();
  const { confirm } = useConfirm();

  const fail = (error: unknown) => toast.error(error instanceof UsersError ? t(error.key) : `${t("common.error")}: ${String(error)}`);

  const setRole = async (account: AccountListRow, role: string) => {
    try {
      await changeRole(selfId, account.id, role);
      toast.success(t("common.success"));
    } catch (error) {
      fail(error);
    }
    await onChanged();
  };

  const remove = async (account: AccountListRow) => {
    if (account.id === selfId) return fail(new UsersError("users.cantDeleteSelf"));
    const yes = await confirm({ message: t("users.confirmDelete", { name: account.username }), danger: true, confirmText: t("common.delete") });
    if (!yes) return;
    try {
      await deleteAccount(selfId, account.id);
      toast.success(t("common.success"));
    } catch (error) {
      fail(error);
    }
    await onChanged();
  };

  const upload = async (account: AccountListRow) => {
    const picked = await open({ multiple: false, filters: [{ name: "Images", extensions: [...AVATAR_TYPES] }] }).catch(() => null);
    if (!picked) return;
    try {
      await uploadAvatar(account.id, picked);
      toast.success(t("auth.avatar.upload"));
    } catch (error) {
      toast.error(String(error).includes("Invalid") ? t("auth.avatar.invalidFormat") : failureNotice(error, t));
    }
    await onChanged();
  };

  const removePicture = async (account: AccountListRow) => {
    const name = account.display_name || account.username;
    const yes = await confirm({ message: t("auth.avatar.confirm", { name }), danger: true, confirmText: t("auth.avatar.remove") });
    if (!yes) return;
    try {
      await removeAvatar(account.id);
      toast.success(t("auth.avatar.remove"));
    } catch (error) {
      toast.error(failureNotice(error, t));
    }
    await onChanged();
  };

  if (accounts === null) return <Skeleton variant="line" count={4} height={32} />;

  const stop = (e: { stopPropagation(): void }) => e.stopPropagation();
  const columns: Column<AccountListRow>[] = [
    { key: "avatar", header: "", width: 48, render: (a) => <UserAvatar user={a} size={32} /> },
    { key: "username", header: t("auth.username"), sortable: true },
    { key: "display_name", header: t("auth.displayName"), render: (a) => a.display_name || "—" },
    {
      key: "role",
      header: t("users.role"),
      render: (a) => (
        <span className="row" onClick={stop}>
          <RoleIcon role={a.role} />
          <select
            aria-label={`${t("users.role")}: ${a.username}`}
            value={a.role}
            onChange={(e) => void setRole(a, e.target.value)}
          >
            {ROLES.map((r) => (
              <option key={r} value={r}>
                {t(roleLabelKey(r))}
              </option>
            ))}
          </select>
        </span>
      ),
    },
    { key: "created_at", header: t("users.createdAt"), sortable: true, render: (a) => formatDate(a.created_at, i18n.language) },
    {
      key: "picture",
      header: t("auth.avatar.change"),
      render: (a) => (
        <span className="row" onClick={stop}>
          <button type="button" className="btn" onClick={() => void upload(a)} aria-label={`${t("auth.avatar.upload")}: ${a.username}`}>
            {t("auth.avatar.upload")}
          </button>
          <button type="button" className="btn" disabled={!a.avatar_path} onClick={() => void removePicture(a)} aria-label={`${t("auth.avatar.remove")}: ${a.username}`}>
            {t("auth.avatar.remove")}
          </button>
        </span>
      ),
    },
    {
      key: "actions",
      header: "",
      render: (a) =>
        a.id === selfId ? (
          <span className="muted">({t("users.you")})</span>
        ) : (
          <button type="button" className="btn btn-icon" onClick={(e) => (stop(e), void remove(a))} aria-label={`${t("common.delete")}: ${a.username}`}>
            <Trash2 size={16} aria-hidden="true" />
          </button>
        ),
    },
  ];

  return (
    <DataTable<AccountListRow>
      columns={columns}
      rows={accounts}
      rowKey={(a) => a.id}
      onRowClick={onSelect}
      rowProps={(a) => ({ "data-testid": `account-${a.username}` })}
    />
  );
}
