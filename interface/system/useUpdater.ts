// The updater the signed-in shell holds. Automatic checks run while autoStart
// is on: at once when the last check is missing or 24 h old, then every 24 h.
// Downloading and installing land with the update service; until then
// `download` and `restart` refuse with a clear error.
import { useCallback, useEffect, useRef, useState } from "react";
import { invoke } from "../shell/host";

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

function toInfo(result: unknown): UpdateInfo | null {
  if (!result || typeof result !== "object") return null;
  const r = result as Record<string, unknown>;
  if (typeof r.version !== "string" || r.available === false) return null;
  return {
    version: r.version,
    downloadUrl: String(r.download_url ?? r.downloadUrl ?? ""),
    checksum: String(r.checksum ?? ""),
    changelog: String(r.changelog ?? ""),
    releaseDate: String(r.release_date ?? r.releaseDate ?? ""),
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
  const restart = useCallback(async () => {
    throw new Error("Updates cannot be installed in this build");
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
