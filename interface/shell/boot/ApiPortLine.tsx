import { useEffect, useState } from "react";
import { emit, getApiPort } from "../host";

type PortState = { kind: "waiting" } | { kind: "ok"; port: number } | { kind: "error"; text: string };

/** A small line with the core's answer to get_api_port: the bridge at work. */
export function ApiPortLine() {
  const [state, setState] = useState<PortState>({ kind: "waiting" });
  useEffect(() => {
    let live = true;
    getApiPort().then(
      (port) => {
        if (!live) return;
        setState({ kind: "ok", port });
        // Tells whoever listens (tests, benchmarks) that the page is up and heard the core.
        void emit("quorvane://first-page", { api_port: port }).catch(() => {});
      },
      (e: unknown) => live && setState({ kind: "error", text: e instanceof Error ? e.message : String(e) }),
    );
    return () => {
      live = false;
    };
  }, []);
  return (
    <footer className="api-port-line muted">
      Quorvane · get_api_port:{" "}
      <output data-testid="api-port" data-state={state.kind}>
        {state.kind === "ok" ? state.port : state.kind === "error" ? state.text : "…"}
      </output>
    </footer>
  );
}
