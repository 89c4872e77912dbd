// Child processes: the sidecars by name ("prusa-slicer-console") and the
// slicer executables found by detection or picked in a dialog, with an
// argument list (never a shell command line).
import { invoke, listen } from "./host";

export type ChildEvent =
  | { type: "stdout" | "stderr"; data: string }
  | { type: "terminated"; code: number | null; signal: number | null; timedOut: boolean };
export interface SpawnOptions {
  args?: string[];
  cwd?: string;
  env?: Record<string, string>;
  /** Past this the host ends the child (with what it started) and reaps it. */
  timeoutMs?: number;
}
export interface Child {
  pid: number;
  write(data: string): Promise<null>;
  /** Ends the child and what it started; resolves once it is reaped. */
  kill(): Promise<null>;
}

/** Starts the program; `onEvent` gets each output line and then the exit. */
export async function spawn(program: string, onEvent: (e: ChildEvent) => void, opts: SpawnOptions = {}): Promise<Child> {
  const event = `shell://child/${crypto.randomUUID()}`;
  const unlisten = await listen<ChildEvent>(event, (payload) => {
    const e = payload as ChildEvent;
    onEvent(e);
    // The connection may close before the unsubscription is answered: nothing is left to stop then.
    if (e.type === "terminated") unlisten().catch(() => {});
  });
  try {
    const { pid } = await invoke<{ pid: number; event: string }>("shell|spawn", { program, event, ...opts });
    return {
      pid,
      write: (data: string) => invoke<null>("shell|stdin_write", { pid, data }),
      kill: () => invoke<null>("resources|close", { rid: pid }),
    };
  } catch (e) {
    await unlisten();
    throw e;
  }
}

export interface ExecuteResult { code: number | null; signal: number | null; timedOut: boolean; stdout: string; stderr: string }
/** Runs a sidecar to its end and returns its output. */
export const execute = (program: string, opts: SpawnOptions = {}) =>
  invoke<ExecuteResult>("shell|execute", { program, ...opts });
