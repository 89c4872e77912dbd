import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useAuth } from "../../shell/auth";
import { useConfirm, useToast } from "../../shell/notices";
import { UserAvatar, uploadAvatar, removeAvatar } from "../../shell/theme";
import { open } from "../../shell/host/dialog";
import { AVATAR_TYPES } from "../../shell/theme";
import { readAvatarPath } from "./profileQueries";
import { roleLabelKey } from "../roles";
import { failureNotice } from "../../shell/notices/errorText";


export default function MyProfileSection() {
  const { t } = useTranslation();
  const { user, setUser } = useAuth();
  const toast = useToast();
  const { confirm } = useConfirm();
  const [busy, setBusy] = useState(false);
  if (!user) return null;
  const name = user.display_name || user.username;

  const refresh = async () => setUser({ ...user, avatar_path: await readAvatarPath(user.id) });

  const upload = async () => {
    setBusy(true);
    try {
      const picked = await open({ multiple: false, filters: [{ name: "Images", extensions: [...AVATAR_TYPES] }] });
      if (!picked) return;
      await uploadAvatar(user.id, picked);
      await refresh();
      toast.success(t("auth.avatar.upload"));
    } catch (error) {
      toast.error(String(error).includes("Invalid") ? t("auth.avatar.invalidFormat") : failureNotice(error, t));
    } finally {
      setBusy(false);
    }
  };

  const removePicture = async () => {
    const yes = await confirm({ message: t("auth.avatar.confirm", { name }), danger: true, confirmText: t("auth.avatar.remove") });
    if (!yes) return;
    setBusy(true);
    try {
      await removeAvatar(user.id);
      await refresh();
      toast.success(t("auth.avatar.remove"));
    } catch (error) {
      toast.error(failureNotice(error, t));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="settings-section-body">
      <h2 className="settings-section-title">{t("settings.myProfile")}</h2>
      <div className="settings-profile">
        <UserAvatar user={user} size={120} />
        <div className="settings-section-body">
          <strong data-testid="profile-name">{name}</strong>
          <span className="muted">
            {t("users.role")}: {t(roleLabelKey(user.role))}
          </span>
          <div className="row">
            <button type="button" className="btn btn-primary" disabled={busy} onClick={() => void upload()}>
              {t("auth.avatar.upload")}
            </button>
            <button type="button" className="btn" disabled={busy || !user.avatar_path} onClick={() => void removePicture()}>
              {t("auth.avatar.remove")}
            </button>
          </div>
        </div>
      </div>
    </div>
  );
}
