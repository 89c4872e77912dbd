// The background work of the other subsystems, started when a user signs in
// and stopped when that user signs out (or another signs in). Its code is
// fetched at the first sign-in, not with the start page.
import { useEffect } from "react";

export { PRINTER_POLL_INTERVAL_MS, DAILY_SUMMARY_CHECK_MS } from "./signedInWork.constants";

type Work = typeof import("./signedInWork");
let loaded: Work | null = null;
const load = () => import("./signedInWork").then((work) => (loaded = work));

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
