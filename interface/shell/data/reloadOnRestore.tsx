// After a restore replaced the database every page starts again on the new
// file, so that none keeps showing (or writing from) rows of the old one.
import { useEffect } from "react";
import { useTranslation } from "react-i18next";
import { useLatest } from "../components/useLatest";
import { listen } from "../host";
import { useToast } from "../notices";

export const DATABASE_RESTORED_EVENT = "database://restored";
/** The page starts again this long after the notice. */
export const RELOAD_AFTER_RESTORE_MS = 1_500;

let restoringHere = false;
/** The page that runs a restore says so: it shows its own notice. */
export function setRestoringHere(on: boolean): void {
  restoringHere = on;
}

const reloadPage = () => window.location.reload();

export function ReloadOnRestore({ reload = reloadPage }: { reload?: () => void }) {
  const { t } = useTranslation();
  const toast = useToast();
  // Each notice redraws the provider and the texts follow the language: the
  // subscription, and a reload it has planned, stay as they are.
  const announce = useLatest(() => toast.notify(t("app.databaseRestored"), "info"));
  const reloadRef = useLatest(reload);
  useEffect(() => {
    let stop: (() => void) | null = null;
    let live = true;
    let planned = false;
    // A host that cannot be reached is reported, never thrown into the render.
    Promise.resolve()
      .then(() =>
        listen(DATABASE_RESTORED_EVENT, () => {
          if (!restoringHere) announce.current();
          if (planned) return;
          planned = true;
          setTimeout(() => reloadRef.current(), RELOAD_AFTER_RESTORE_MS);
        }),
      )
      .then(
        (unlisten) => {
          if (live) stop = unlisten;
          else void unlisten();
        },
        (error: unknown) => console.error("[ReloadOnRestore] cannot listen for restores:", error),
      );
    return () => {
      live = false;
      if (stop) void stop();
    };
  }, [announce, reloadRef]);
  return null;
}
