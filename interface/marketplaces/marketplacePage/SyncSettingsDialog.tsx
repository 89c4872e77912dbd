// How often orders are to be pulled: kept in local storage, and the interval
// written to every connection of the account.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Modal } from "../../shell/components/Modal";
import { ModalSaveFooter } from "../../shell/components/ModalSaveFooter";
import { useToast } from "../../shell/notices/ToastProvider";
import { useSavingSubmit } from "../connectionUi/useSavingSubmit";
import { SYNC_INTERVALS, readSyncSettings, saveSyncInterval, writeSyncSettings, type SyncSettings } from "./connectionsQueries";

export function SyncSettingsDialog({ open, userId, onClose, onSaved }: { open: boolean; userId: string; onClose(): void; onSaved(): void }) {
  const { t } = useTranslation();
  const toast = useToast();
  const [settings, setSettings] = useState<SyncSettings>({ autoSync: false, intervalMinutes: 30 });
  useEffect(() => {
    if (open) setSettings(readSyncSettings());
  }, [open]);
  const { saving, submit } = useSavingSubmit(settings, async (next) => {
    writeSyncSettings(next);
    await saveSyncInterval(userId, next.intervalMinutes);
    onClose();
    toast.success(t("common.success"));
    onSaved();
  });
  return (
    <Modal open={open} title={t("marketplaces.syncSettings", "Sync Settings")} onClose={onClose} onSubmit={submit} footer={<ModalSaveFooter onCancel={onClose} saving={saving} />}>
      <div className="mp-form">
        <label className="mp-check">
          <input type="checkbox" name="autoSync" checked={settings.autoSync} onChange={(e) => setSettings({ ...settings, autoSync: e.target.checked })} />
          {t("marketplaces.autoSyncEnabled", "Enable automatic synchronization")}
        </label>
        <label className="mp-field">{t("marketplaces.syncInterval", "Sync interval")}
          <select name="interval" value={settings.intervalMinutes} onChange={(e) => setSettings({ ...settings, intervalMinutes: Number(e.target.value) })}>
            {SYNC_INTERVALS.map(([minutes, label]) => <option key={minutes} value={minutes}>{label}</option>)}
          </select>
        </label>
        <p className="mp-muted">{t("marketplaces.syncIntervalHint", "How often to automatically pull new orders from marketplaces (5 min – 24 hours).")}</p>
      </div>
    </Modal>
  );
}
