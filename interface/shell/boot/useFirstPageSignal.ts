import { useEffect } from "react";
import { emit, getApiPort } from "../host";

/**
 * Once the first page is up, asks the core for its port and tells whoever listens (the window
 * test, benchmarks) through the event "quorvane://first-page": proof that the bridge works,
 * without showing users anything.
 */
export function useFirstPageSignal(): void {
  useEffect(() => {
    let live = true;
    getApiPort().then(
      (port) => {
        if (live) void emit("quorvane://first-page", { api_port: port }).catch(() => {});
      },
      (e: unknown) => console.error("[Shell] the core did not answer get_api_port:", e),
    );
    return () => {
      live = false;
    };
  }, []);
}
