import { useCallback, useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { useConfirm, useToast } from "../../shell/notices";
import { usePermissions } from "../../shell/permissions";
import { open, save } from "../../shell/host/dialog";
import { DataTable, type Column } from "../../shell/table";
import { formatBytes, formatDateTime } from "../../shell/format";
import { RELOAD_AFTER_RESTORE_MS, setRestoringHere } from "../../shell/data/reloadOnRestore";
import {
  BACKUP_FILTERS,
  backupFileName,
  createBackup,
  describeFailure,
  isNoDialog,
  listBackups,
  datedBackupPath,
  restoreBackup,
  type BackupFile,
} from "./databaseBackup";


/** A chosen file, null when the dialog was cancelled, or "no-dialog" where the host has none. */
async function pick(ask: () => Promise<string | null>): Promise<string | null | "no-dialog"> {
  try {
    return await ask();
  } catch (error) {
    if (isNoDialog(error)) return "no-dialog";
    throw error;
  }
}

export default function BackupSection() {
  const { t, i18n } = useTranslation();
  const { isAdmin } = usePermissions();
  const toast = useToast();
  const { confirm } = useConfirm();
  const [busy, setBusy] = useState(false);
  const [backups, setBackups] = useState<BackupFile[] | null>(null);

  const refresh = useCallback(async () => {
    try {
      setBackups(await listBackups());
    } catch (error) {
      console.error("Backup error:", error);
      setBackups([]);
    }
  }, []);
  useEffect(() => {
    if (isAdmin) void refresh();
  }, [isAdmin, refresh]);
  if (!isAdmin) return null;

  const showFailure = (error: unknown, action: "backup" | "restore") => {
    console.error(action === "backup" ? "Backup error:" : "Restore error:", error);
    const failure = describeFailure(error, action);
    toast.error(t(failure.key, failure.values));
  };

  const exportBackup = async () => {
    setBusy(true);
    try {
      const chosen = await pick(() => save({ defaultPath: backupFileName(), filters: BACKUP_FILTERS }));
      if (chosen === null) {
        toast.notify(t("settings.noFileChosen"), "info");
      } else if (chosen === "no-dialog") {
        // Without a file dialog the backup goes into the data folder's backups, named with the date.
        const written = await createBackup(await datedBackupPath(), { fresh: true });
        toast.success(t("settings.backupSavedIn", { name: written.path.split("/").pop() }));
      } else {
        await createBackup(chosen);
        toast.success(t("settings.backupSuccess"));
      }
    } catch (error) {
      showFailure(error, "backup");
    } finally {
      setBusy(false);
      void refresh();
    }
  };

  const restoreFrom = async (source: () => Promise<string | null | "no-dialog">) => {
    const yes = await confirm({ message: t("settings.restoreWarning"), danger: true, confirmText: t("settings.restoreConfirm") });
    if (!yes) return;
    setBusy(true);
    try {
      const chosen = await source();
      if (chosen === null) {
        toast.notify(t("settings.noFileChosen"), "info");
      } else if (chosen === "no-dialog") {
        toast.notify(t("settings.noDialogRestore"), "info");
      } else {
        setRestoringHere(true);
        await restoreBackup(chosen);
        toast.success(t("settings.restoreSuccess"));
        setTimeout(() => window.location.reload(), RELOAD_AFTER_RESTORE_MS);
        return;
      }
    } catch (error) {
      setRestoringHere(false);
      showFailure(error, "restore");
    }
    setBusy(false);
  };

  const columns: Column<BackupFile>[] = [
    { key: "name", header: t("settings.backupFile") },
    { key: "modified", header: t("settings.backupDate"), render: (b) => formatDateTime(new Date(b.modified), i18n.language) },
    { key: "bytes", header: t("settings.backupSize"), render: (b) => formatBytes(b.bytes) },
    {
      key: "restore",
      header: "",
      render: (b) => (
        <button
          type="button"
          className="btn btn-danger"
          disabled={busy}
          aria-label={`${t("settings.restoreThis")}: ${b.name}`}
          onClick={() => void restoreFrom(async () => b.path)}
        >
          {t("settings.restoreThis")}
        </button>
      ),
    },
  ];

  return (
    <div className="settings-section-body">
      <h2 className="settings-section-title">{t("settings.backup")}</h2>
      <p className="muted">{t("settings.backupDesc")}</p>
      <div className="row">
        <button type="button" className="btn btn-primary" disabled={busy} onClick={() => void exportBackup()}>
          {t("settings.exportBackup")}
        </button>
        <button
          type="button"
          className="btn btn-danger"
          disabled={busy}
          onClick={() => void restoreFrom(() => pick(() => open({ multiple: false, filters: BACKUP_FILTERS })))}
        >
          {t("settings.importBackup")}
        </button>
      </div>
      <h3 className="settings-subsection-title">{t("settings.backupList")}</h3>
      {backups && (
        <DataTable<BackupFile>
          columns={columns}
          rows={backups}
          rowKey={(b) => b.path}
          empty={t("settings.backupListEmpty")}
        />
      )}
    </div>
  );
}
