import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useConfirm, useToast } from "../../shell/notices";
import { usePermissions } from "../../shell/permissions";
import { open, save } from "../../shell/host/dialog";
import { BACKUP_FILTERS, backupFileName, createBackup, restoreBackup } from "./databaseBackup";

/** The interface starts again on the restored file this long after the notice. */
export const RELOAD_AFTER_RESTORE_MS = 1_500;

export default function BackupSection() {
  const { t } = useTranslation();
  const { isAdmin } = usePermissions();
  const toast = useToast();
  const { confirm } = useConfirm();
  const [busy, setBusy] = useState(false);
  if (!isAdmin) return null;

  const exportBackup = async () => {
    setBusy(true);
    try {
      const target = await save({ defaultPath: backupFileName(), filters: BACKUP_FILTERS });
      if (!target) throw new Error("no file chosen");
      await createBackup(target);
      toast.success(t("settings.backupSuccess"));
    } catch (error) {
      console.error("Backup error:", error);
      toast.error(t("common.error"));
    } finally {
      setBusy(false);
    }
  };

  const importBackup = async () => {
    const yes = await confirm({ message: t("settings.restoreWarning"), danger: true, confirmText: t("settings.restoreConfirm") });
    if (!yes) return;
    setBusy(true);
    try {
      const source = await open({ multiple: false, filters: BACKUP_FILTERS });
      if (!source) throw new Error("no file chosen");
      await restoreBackup(source);
      toast.success(t("settings.restoreSuccess"));
      setTimeout(() => window.location.reload(), RELOAD_AFTER_RESTORE_MS);
    } catch (error) {
      console.error("Restore error:", error);
      toast.error(t("common.error"));
      setBusy(false);
    }
  };

  return (
    <div className="settings-section-body">
      <h2 className="settings-section-title">{t("settings.backup")}</h2>
      <p className="muted">{t("settings.backupDesc")}</p>
      <div className="row">
        <button type="button" className="btn btn-primary" disabled={busy} onClick={() => void exportBackup()}>
          {t("settings.exportBackup")}
        </button>
        <button type="button" className="btn btn-danger" disabled={busy} onClick={() => void importBackup()}>
          {t("settings.importBackup")}
        </button>
      </div>
    </div>
  );
}
