// The updater the signed-in shell holds. Automatic checks run while autoStart
// is on: at once when the last check is missing or 24 h old, then every 24 h.
// Downloading lands with the update service; until then `download` refuses
// with a clear error.
import { useCallback, useEffect, useRef, useState } from "react";
import { invoke } from "../shell/host";
import { relaunch } from "../shell/host/process";

export const LAST_UPDATE_CHECK_KEY = "quorvane:last_update_check";
export const UPDATE_CHECK_INTERVAL_MS = 86_400_000;

export interface UpdateInfo {
  version: string;
  downloadUrl: string;
  checksum: string;
  changelog: string;
  releaseDate: string;
}

export type UpdaterState = "idle" | "checking" | "available" | "downloading" | "ready" | "failed";

export interface UpdaterOptions {
  autoStart?: boolean;
  onUpdateAvailable?: (info: UpdateInfo) => void;
  onDownloadComplete?: () => void;
}

const text = (value: unknown): string => (typeof value === "string" ? value : "");

/** The update that a check_for_update answer offers, or null when it offers none. */
export function toInfo(result: unknown): UpdateInfo | null {
  if (!result || typeof result !== "object") return null;
  const r = result as Record<string, unknown>;
  // The core answers {has_update, available_version, download_url, checksum, changelog, current_version}.
  if (r.has_update !== true) return null;
  const version = text(r.available_version);
  if (!version) return null;
  return {
    version,
    downloadUrl: text(r.download_url),
    checksum: text(r.checksum),
    changelog: text(r.changelog),
    releaseDate: text(r.release_date),
  };
}

function readLastCheck(): number | null {
  const value = Number(localStorage.getItem(LAST_UPDATE_CHECK_KEY));
  return Number.isFinite(value) && value > 0 ? value : null;
}

export function useUpdater(options: UpdaterOptions = {}) {
  const [state, setState] = useState<UpdaterState>("idle");
  const [info, setInfo] = useState<UpdateInfo | null>(null);
  const [lastCheck, setLastCheck] = useState<number | null>(() => readLastCheck());
  const callbacks = useRef(options);
  callbacks.current = options;

  const check = useCallback(async (): Promise<UpdateInfo | null> => {
    setState("checking");
    try {
      const found = toInfo(await invoke("check_for_update"));
      const now = Date.now();
      localStorage.setItem(LAST_UPDATE_CHECK_KEY, String(now));
      setLastCheck(now);
      setInfo(found);
      setState(found ? "available" : "idle");
      return found;
    } catch (error) {
      console.warn("[useUpdater] update check failed:", error);
      setState("failed");
      return null;
    }
  }, []);

  const autoStart = options.autoStart ?? false;
  useEffect(() => {
    if (!autoStart) return;
    const automatic = async () => {
      const found = await check();
      if (found) callbacks.current.onUpdateAvailable?.(found);
    };
    const last = readLastCheck();
    if (last === null || Date.now() - last >= UPDATE_CHECK_INTERVAL_MS) void automatic();
    const timer = setInterval(() => void automatic(), UPDATE_CHECK_INTERVAL_MS);
    return () => clearInterval(timer);
  }, [autoStart, check]);

  const download = useCallback(async () => {
    throw new Error("Updates cannot be downloaded in this build");
  }, []);
  // Relaunches through the process facility; when that is refused, the page reloads at least.
  const restart = useCallback(async () => {
    try {
      await relaunch();
    } catch (error) {
      console.warn("[useUpdater] relaunch failed, reloading:", error);
      window.location.reload();
    }
  }, []);

  return {
    state,
    info,
    checking: state === "checking",
    downloading: state === "downloading",
    ready: state === "ready",
    hasUpdate: info !== null,
    lastCheck,
    check,
    download,
    restart,
  };
}
