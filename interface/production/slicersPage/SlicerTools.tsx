// Starting a slicer as its own window, importing printers from the slicers'
// profiles, and watching an output folder for new files.
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Eye, FolderOpen, Loader2 } from "lucide-react";
import { invoke } from "../../shell/host";
import { open } from "../../shell/host/dialog";
import { formatNumber } from "../../shell/format";
import { useToast } from "../../shell/notices/ToastProvider";
import { errorText } from "../../shell/notices/errorText";
import {
  importSlicerPrinters, isWatchingFolder, onNewSlicerFile, watchSlicerFolder, type ScannedPrinterProfile,
} from "../slicerSetup";
import type { SlicerConfig } from "../slicerRuns";

const DETECTED_FILES_LIMIT = 20;

export function LaunchSlicers({ configs }: { configs: SlicerConfig[] }) {
  const { t } = useTranslation();
  const toast = useToast();
  const [busy, setBusy] = useState<string | null>(null);
  if (configs.length === 0) return null;
  const launch = async (c: SlicerConfig) => {
    setBusy(c.id);
    try {
      const pid = await invoke<number>("launch_slicer", { executablePath: c.executablePath });
      toast.success(t("slicers.launched", { name: c.name, pid }));
    } catch (error) {
      toast.error(t("slicers.launchFailed", { name: c.name, error: errorText(error, t) }));
    } finally {
      setBusy(null);
    }
  };
  return (
    <section className="prod-card" aria-label={t("slicers.launchTitle")}>
      <h2>{t("slicers.launchTitle")}</h2>
      <div className="prod-row">
        {configs.filter((c) => c.enabled).map((c) => (
          <button key={c.id} type="button" className="btn" disabled={busy === c.id} onClick={() => launch(c)}>
            {busy === c.id && <Loader2 size={14} className="spin" aria-hidden="true" />} <span translate="no">{c.name}</span>
          </button>
        ))}
      </div>
      <p className="prod-note">{t("slicers.launchNote")}</p>
    </section>
  );
}

export function ImportPrinters({ accountId, canEdit }: { accountId: string; canEdit: boolean }) {
  const { t, i18n } = useTranslation();
  const toast = useToast();
  const [scanning, setScanning] = useState(false);
  const [found, setFound] = useState<ScannedPrinterProfile[]>([]);
  const scan = async () => {
    setScanning(true);
    try {
      const list = await invoke<ScannedPrinterProfile[]>("scan_slicer_printers");
      setFound(list);
      if (list.length === 0) toast.notify(t("slicers.scanNone"), "info");
      else toast.success(t("slicers.scanFound", { count: list.length }));
    } catch (error) {
      toast.error(t("slicers.scanFailed", { error: errorText(error, t) }));
    } finally {
      setScanning(false);
    }
  };
  const importAll = async () => {
    try {
      const inserted = await importSlicerPrinters(accountId, found);
      toast.success(t("slicers.imported", { count: inserted }));
      setFound([]);
    } catch (error) {
      toast.error(t("slicers.importFailed", { error: errorText(error, t) }));
    }
  };
  const mm = (v: number | null) => (v == null ? "—" : formatNumber(v, 0, i18n.language));
  return (
    <section className="prod-card" aria-label={t("slicers.importTitle")}>
      <h2>{t("slicers.importTitle")}</h2>
      <div className="prod-row">
        <button type="button" className="btn" disabled={scanning || !canEdit} onClick={scan}>
          {scanning && <Loader2 size={14} className="spin" aria-hidden="true" />} {t("slicers.scan")}
        </button>
        {found.length > 0 && canEdit && (
          <button type="button" className="btn btn-primary" onClick={importAll}>{t("slicers.importCount", { count: found.length })}</button>
        )}
      </div>
      {found.length > 0 && (
        <div className="prod-scroll">
          <table className="data-table">
            <thead><tr>{["profileName", "profileModel", "profileSource", "profileNozzle", "profileBed"].map((k) => <th key={k}>{t(`slicers.${k}`)}</th>)}</tr></thead>
            <tbody>
              {found.map((p) => (
                <tr key={p.file_path}>
                  <td translate="no">{p.name}</td>
                  <td translate="no">{p.model}</td>
                  <td><span className="prod-pill prod-pill-info" translate="no">{p.source}</span></td>
                  <td>{p.nozzle_diameter == null ? "—" : `${formatNumber(p.nozzle_diameter, 2, i18n.language)} mm`}</td>
                  <td>{`${mm(p.bed_size_x)}×${mm(p.bed_size_y)}×${mm(p.bed_size_z)} mm`}</td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      <p className="prod-note">{t("slicers.importNote")}</p>
    </section>
  );
}

export function WatchFolder() {
  const { t } = useTranslation();
  const toast = useToast();
  const [folder, setFolder] = useState("");
  const [watching, setWatching] = useState(false);
  const [files, setFiles] = useState<string[]>([]);

  // The page's handler lives while the page is shown; the host's watch stays for the run.
  useEffect(() => {
    if (!watching) return;
    let stop: (() => void) | null = null;
    let active = true;
    void onNewSlicerFile((file) => {
      setFiles((list) => [file.path, ...list.filter((p) => p !== file.path)].slice(0, DETECTED_FILES_LIMIT));
      toast.notify(t("slicers.newFile", { name: file.fileName }), "info");
    }).then((unsubscribe) => {
      if (active) stop = unsubscribe;
      else unsubscribe();
    });
    return () => {
      active = false;
      stop?.();
    };
  }, [watching]); // eslint-disable-line react-hooks/exhaustive-deps -- the toast and texts do not restart the subscription

  const start = async () => {
    try {
      await watchSlicerFolder(folder.trim());
      setWatching(true);
      toast.success(t("slicers.watchStarted", { folder: folder.trim() }));
    } catch (error) {
      toast.error(t("slicers.watchFailed", { error: errorText(error, t) }));
    }
  };
  const choose = async () => {
    const chosen = await open({ directory: true, multiple: false }).catch(() => null);
    if (typeof chosen === "string" && chosen) {
      setFolder(chosen);
      setWatching(isWatchingFolder(chosen));
    }
  };
  return (
    <section className="prod-card" aria-label={t("slicers.watchTitle")}>
      <h2>{t("slicers.watchTitle")}</h2>
      <div className="prod-row">
        <input type="text" aria-label={t("slicers.watchFolder")} style={{ flex: 1 }} placeholder={t("slicers.watchPlaceholder")} value={folder}
          onChange={(e) => { setFolder(e.target.value); setWatching(isWatchingFolder(e.target.value.trim())); }} />
        <button type="button" className="prod-icon-btn" aria-label={t("slicers.chooseFolder")} title={t("slicers.chooseFolder")} onClick={choose}><FolderOpen size={14} aria-hidden="true" /></button>
        <button type="button" className="btn" disabled={watching || !folder.trim()} onClick={start}>
          <Eye size={14} aria-hidden="true" /> {watching ? t("slicers.watching") : t("slicers.watch")}
        </button>
      </div>
      {watching && <p className="prod-ok">{t("slicers.watchActive")}</p>}
      {watching && files.length > 0 && (
        <div>
          <p className="prod-note">{t("slicers.detectedFiles")}</p>
          <ul className="prod-list" data-testid="detected-files">{files.map((p) => <li key={p} translate="no">{p}</li>)}</ul>
        </div>
      )}
      <p className="prod-note">{t("slicers.watchNote")}</p>
    </section>
  );
}
