// The updater hook. The signed-in shell holds one instance with automatic
// checks (at once when the last check is missing or 24 h old, then every 24 h);
// the settings section holds another without them.
import { useCallback, useEffect, useRef, useState } from "react";
import { relaunch } from "../shell/host/process";
import { downloadUpdatePackage, readUpdateState, runUpdateCheck, type UpdateInfo, type UpdateState } from "./updateState";

export { toInfo, checksumsMatch } from "./updateState";
export type { UpdateInfo, UpdateState } from "./updateState";

export const LAST_UPDATE_CHECK_KEY = "quorvane:last_update_check";
export const UPDATE_CHECK_INTERVAL_MS = 86_400_000;

export interface UpdaterOptions {
  /** Automatic checks (default on). */
  autoStart?: boolean;
  onUpdateAvailable?: (info: UpdateInfo) => void;
  onDownloadComplete?: () => void;
}

/** The stored last check as ISO text; a number of milliseconds stored earlier still reads. */
export function readLastCheck(): string | null {
  let raw: string | null;
  try {
    raw = localStorage.getItem(LAST_UPDATE_CHECK_KEY);
  } catch {
    return null;
  }
  if (!raw) return null;
  const ms = /^\d+$/.test(raw.trim()) ? Number(raw) : Date.parse(raw);
  return Number.isFinite(ms) && ms > 0 ? new Date(ms).toISOString() : null;
}

function storeLastCheck(iso: string): void {
  try {
    localStorage.setItem(LAST_UPDATE_CHECK_KEY, iso);
  } catch {
    // Without storage the next sign-in simply checks again.
  }
}

type Busy = "checking" | "downloading" | null;

export function useUpdater(options: UpdaterOptions = {}) {
  const [state, setState] = useState<UpdateState | null>(null);
  const [info, setInfo] = useState<UpdateInfo | null>(null);
  const [lastCheck, setLastCheck] = useState<string | null>(() => readLastCheck());
  const [busy, setBusy] = useState<Busy>(null);
  const callbacks = useRef(options);
  callbacks.current = options;
  const infoRef = useRef<UpdateInfo | null>(null);

  const refresh = useCallback(async () => {
    try {
      const read = await readUpdateState();
      if (read) setState(read);
    } catch (error) {
      console.warn("[useUpdater] update state not read:", error);
    }
  }, []);

  const runCheck = useCallback(async (): Promise<UpdateInfo | null> => {
    try {
      const found = await runUpdateCheck();
      const at = new Date().toISOString();
      storeLastCheck(at);
      setLastCheck(at);
      if (found) {
        infoRef.current = found;
        setInfo(found);
        callbacks.current.onUpdateAvailable?.(found);
      }
      return found;
    } finally {
      await refresh();
    }
  }, [refresh]);

  const check = useCallback(async (): Promise<UpdateInfo | null> => {
    setBusy("checking");
    try {
      return await runCheck();
    } finally {
      setBusy(null);
    }
  }, [runCheck]);

  /** True when the package was downloaded and verified. Without details of an update it checks first. */
  const download = useCallback(async (): Promise<boolean> => {
    setBusy("downloading");
    try {
      const target = infoRef.current ?? (await runCheck());
      if (!target) return false;
      const outcome = await downloadUpdatePackage(target.downloadUrl, target.checksum);
      await refresh();
      if (!outcome.ok) console.warn("[useUpdater] download failed:", outcome.error);
      else callbacks.current.onDownloadComplete?.();
      return outcome.ok;
    } catch (error) {
      console.warn("[useUpdater] download failed:", error);
      await refresh();
      return false;
    } finally {
      setBusy(null);
    }
  }, [refresh, runCheck]);

  const autoStart = options.autoStart ?? true;
  useEffect(() => {
    let live = true;
    let timer: ReturnType<typeof setInterval> | null = null;
    const automatic = () => void runCheck().catch(() => {});
    void refresh().then(() => {
      if (!live || !autoStart) return;
      const last = readLastCheck();
      if (last === null || Date.now() - Date.parse(last) >= UPDATE_CHECK_INTERVAL_MS) automatic();
      timer = setInterval(automatic, UPDATE_CHECK_INTERVAL_MS);
    });
    return () => {
      live = false;
      if (timer) clearInterval(timer);
    };
  }, [autoStart, refresh, runCheck]);

  // Relaunches through the process facility; when that is refused, the page reloads at least.
  const restart = useCallback(async () => {
    try {
      await relaunch();
    } catch (error) {
      console.warn("[useUpdater] relaunch failed, reloading:", error);
      window.location.reload();
    }
  }, []);

  const status = state?.status;
  const available = state?.availableVersion ?? "";
  return {
    state,
    info,
    checking: busy === "checking" || status === "checking",
    downloading: busy === "downloading" || status === "downloading",
    ready: status === "ready",
    hasUpdate: info !== null || (available !== "" && available !== state?.currentVersion),
    lastCheck,
    check,
    download,
    restart,
  };
}
