// Another tab of the same host: the data layer's calls go over that page's own
// bridge connection while `work` runs, then back over the one before.
import { hostClient, setHostClient, type HostClient } from "../host";
import { resetDbForTests } from "../data/db";

/** Runs `work` (which must not overlap other data-layer calls) as the page `page`. */
export async function asPage<T>(page: HostClient, work: () => Promise<T>): Promise<T> {
  const previous = hostClient();
  setHostClient(page);
  resetDbForTests();
  try {
    return await work();
  } finally {
    setHostClient(previous);
    resetDbForTests();
  }
}
