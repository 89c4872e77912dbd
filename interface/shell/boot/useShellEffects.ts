// The background work of the other subsystems, started when a user signs in
// and stopped when that user signs out (or another signs in). Its code is
// fetched at the first sign-in, not with the start page.
import { useEffect } from "react";
import { loadTexts } from "../i18n/i18n";
import { SIGNED_IN_WORK_TEXTS } from "./signedInWork.constants";

export { PRINTER_POLL_INTERVAL_MS, DAILY_SUMMARY_CHECK_MS } from "./signedInWork.constants";

type Work = typeof import("./signedInWork");
let loaded: Work | null = null;
// Its notices may name texts of other subsystems: they are fetched before it starts.
const load = () => Promise.all([import("./signedInWork"), loadTexts(SIGNED_IN_WORK_TEXTS)]).then(([work]) => (loaded = work));

export function useShellEffects(userId: string | null): void {
  useEffect(() => {
    if (!userId) return;
    let stop: (() => void) | null = null;
    let ended = false;
    const begin = (work: Work) => {
      if (!ended) stop = work.startSignedInWork(userId);
    };
    // Once fetched, the work starts and stops at once with the user.
    if (loaded) begin(loaded);
    else void load().then(begin);
    return () => {
      ended = true;
      if (stop) stop();
      else void load().then((work) => work.stopPageStartedWork());
    };
  }, [userId]);
}
