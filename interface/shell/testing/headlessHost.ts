// Test helper: a real `quorvane --headless --port 0` in a temporary home, with
// the interface's host client connected to it over the `ws` package.
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import WebSocket from "ws";
import { connectHost, setHostClient, type HostClient, type WebSocketFactory } from "../host";
import { resetDbForTests } from "../data/db";

const repoRoot = resolve(dirname(fileURLToPath(import.meta.url)), "../../..");

export interface HeadlessHost {
  /** The page address with its token, as printed by the host. */
  url: string;
  port: number;
  token: string;
  home: string;
  /** The application-data folder (where quorvane.db lives). */
  appData: string;
  client: HostClient;
  /** Stops the host, disconnects the client and removes the temporary home. */
  stop(): Promise<void>;
}

export function quorvaneBinary(): string {
  return process.env.QUORVANE_BIN || join(repoRoot, "build/src/quorvane");
}

export function hostAvailable(): boolean {
  return existsSync(quorvaneBinary());
}

export interface StartOptions {
  /** Extra environment for the host (e.g. QUORVANE_DIALOG_ANSWERS). */
  env?: Record<string, string>;
  /** Extra command-line arguments. */
  args?: string[];
  /** Make this the client behind `invoke` and the data layer (default true). */
  install?: boolean;
}

const START_LINE = /Quorvane: (http:\/\/127\.0\.0\.1:(\d+)\/\?token=([A-Za-z0-9_-]+))/;

function waitForStartLine(child: ChildProcess, timeoutMs: number): Promise<RegExpMatchArray> {
  return new Promise((resolvePromise, reject) => {
    let out = "";
    let err = "";
    const timer = setTimeout(() => fail(new Error(`quorvane did not print its address in ${timeoutMs} ms\n${out}${err}`)), timeoutMs);
    const fail = (e: Error) => {
      clearTimeout(timer);
      reject(e);
    };
    child.stdout?.on("data", (chunk: Buffer) => {
      out += chunk.toString();
      const match = out.match(START_LINE);
      if (match) {
        clearTimeout(timer);
        resolvePromise(match);
      }
    });
    child.stderr?.on("data", (chunk: Buffer) => (err += chunk.toString()));
    child.once("error", fail);
    child.once("exit", (code) => fail(new Error(`quorvane exited with ${code} before printing its address\n${out}${err}`)));
  });
}

export async function startHeadlessHost(options: StartOptions = {}): Promise<HeadlessHost> {
  const home = mkdtempSync(join(tmpdir(), "quorvane-test-"));
  mkdirSync(join(home, "run"), { mode: 0o700 });
  const env: NodeJS.ProcessEnv = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_CACHE_HOME: join(home, ".cache"),
    XDG_STATE_HOME: join(home, ".local/state"),
    XDG_RUNTIME_DIR: join(home, "run"),
    DISPLAY: "",
    WAYLAND_DISPLAY: "",
    ...options.env,
  };
  const child = spawn(quorvaneBinary(), ["--headless", "--port", "0", ...(options.args ?? [])], {
    env,
    stdio: ["ignore", "pipe", "pipe"],
  });
  let match: RegExpMatchArray;
  try {
    match = await waitForStartLine(child, 20_000);
  } catch (error) {
    child.kill("SIGKILL");
    rmSync(home, { recursive: true, force: true });
    throw error;
  }
  const [, url, port, token] = match;
  const client = connectHost(
    `ws://127.0.0.1:${port}/bridge?token=${token}`,
    WebSocket as unknown as WebSocketFactory,
  );
  if (options.install !== false) {
    setHostClient(client);
    resetDbForTests();
  }
  const exited = new Promise<void>((r) => child.once("exit", () => r()));
  return {
    url,
    port: Number(port),
    token,
    home,
    appData: join(home, ".local/share/com.quorvane.desktop"),
    client,
    async stop() {
      client.close();
      if (options.install !== false) {
        setHostClient(null);
        resetDbForTests();
      }
      if (child.exitCode === null) {
        child.kill("SIGTERM");
        const timer = setTimeout(() => child.kill("SIGKILL"), 5_000);
        await exited;
        clearTimeout(timer);
      }
      rmSync(home, { recursive: true, force: true });
    },
  };
}
