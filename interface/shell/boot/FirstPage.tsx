import { useEffect, useState } from "react";
import { emit, getApiPort } from "../host";

type PortState = { kind: "waiting" } | { kind: "ok"; port: number } | { kind: "error"; text: string };

/** Shows the product name and the core's answer to get_api_port: the bridge at work. */
export function FirstPage() {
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
    <main style={{ fontFamily: "system-ui, sans-serif", padding: "2rem" }}>
      <h1>Quorvane</h1>
      <p>
        get_api_port:{" "}
        <output data-testid="api-port" data-state={state.kind}>
          {state.kind === "ok" ? state.port : state.kind === "error" ? state.text : "…"}
        </output>
      </p>
    </main>
  );
}
