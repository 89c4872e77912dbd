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
import { forgetSecretBoxKey } from "../secrets";
import { startDesktopSession } from "./desktopSession.mjs";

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
  /** The calls the host made to (the recording) xdg-open, each as its arguments. */
  opened(): string[][];
  /** From now on xdg-open records its call and fails (true), or succeeds again (false). */
  failOpener(fail: boolean): void;
  /** Stops the host, disconnects the client and removes the temporary home. */
  stop(): Promise<void>;
  /** Ends the host with SIGKILL (as a power cut would), keeping its home for a later start. */
  kill(): Promise<void>;
  /** A further page: its own bridge connection to the same host. */
  connectPage(): HostClient;
}

export function quorvaneBinary(): string {
  return process.env.QUORVANE_BIN || join(repoRoot, "build/src/quorvane");
}

export function hostAvailable(): boolean {
  return existsSync(quorvaneBinary());
}

export interface StartOptions {
  /** Extra environment for the host (scripted dialog answers, test routing...). */
  env?: Record<string, string>;
  /**
   * A private D-Bus session bus with an unlocked gnome-keyring-daemon, so the
   * `secret` facility works. Without it the host sees no bus at all.
   */
  keyring?: boolean;
  /** Extra command-line arguments. */
  args?: string[];
  /** Make this the client behind `invoke` and the data layer (default true). */
  install?: boolean;
  /** Start in this home (as a restart would) and leave it in place at stop. */
  home?: string;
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

/** Waits until the keyring answers a lookup: it owns its bus name a moment before it serves. */
async function waitForKeyring(client: HostClient): Promise<void> {
  const end = Date.now() + 30_000;
  for (;;) {
    try {
      await client.invoke("secret|get", { name: "quorvane-test-probe" });
      return;
    } catch (error) {
      if (Date.now() > end) throw new Error(`the test keyring does not answer: ${String(error)}`, { cause: error });
      await new Promise((r) => setTimeout(r, 100));
    }
  }
}

export async function startHeadlessHost(options: StartOptions = {}): Promise<HeadlessHost> {
  const home = options.home ?? mkdtempSync(join(tmpdir(), "quorvane-test-"));
  const removeHome = () => {
    if (options.home === undefined) rmSync(home, { recursive: true, force: true });
  };
  const base: Record<string, string> = {
    ...(process.env as Record<string, string>),
    HOME: home,
    XDG_DATA_HOME: join(home, ".local/share"),
    XDG_CONFIG_HOME: join(home, ".config"),
    XDG_CACHE_HOME: join(home, ".cache"),
    XDG_STATE_HOME: join(home, ".local/state"),
    DISPLAY: "",
    WAYLAND_DISPLAY: "",
  };
  mkdirSync(base.XDG_DATA_HOME, { recursive: true });
  let desktop: Awaited<ReturnType<typeof startDesktopSession>>;
  try {
    desktop = await startDesktopSession(join(home, "desktop"), base, { bus: options.keyring === true });
  } catch (error) {
    removeHome();
    throw error;
  }
  const env: NodeJS.ProcessEnv = {
    ...base,
    ...desktop.env,
    ...options.env,
    // No test reaches past loopback, whatever a page asks for.
    QUORVANE_TEST_NETWORK: "loopback",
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
    await desktop.stop();
    removeHome();
    throw error;
  }
  const [, url, port, token] = match;
  const pages: HostClient[] = [];
  const connectPage = () => {
    const page = connectHost(`ws://127.0.0.1:${port}/bridge?token=${token}`, WebSocket as unknown as WebSocketFactory);
    pages.push(page);
    return page;
  };
  const client = connectPage();
  if (options.install !== false) {
    setHostClient(client);
    resetDbForTests();
    forgetSecretBoxKey();
  }
  const exited = new Promise<void>((r) => child.once("exit", () => r()));
  const host: HeadlessHost = {
    url,
    port: Number(port),
    token,
    home,
    appData: join(home, ".local/share/com.quorvane.desktop"),
    client,
    opened: desktop.opened,
    failOpener: desktop.failOpener,
    connectPage,
    async stop() {
      for (const page of pages) page.close();
      if (options.install !== false) {
        setHostClient(null);
        resetDbForTests();
        forgetSecretBoxKey();
      }
      if (child.exitCode === null && child.signalCode === null) {
        child.kill("SIGTERM");
        const timer = setTimeout(() => child.kill("SIGKILL"), 5_000);
        await exited;
        clearTimeout(timer);
      }
      await desktop.stop();
      removeHome();
    },
    async kill() {
      if (child.exitCode === null && child.signalCode === null) {
        child.kill("SIGKILL");
        await exited;
      }
      for (const page of pages) page.close();
    },
  };
  if (options.keyring) {
    try {
      await waitForKeyring(client);
    } catch (error) {
      await host.stop();
      throw error;
    }
  }
  return host;
}
