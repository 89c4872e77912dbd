// Starts a real `quorvane --headless --port 0` with a temporary home, for
// tests that speak to the core. QUORVANE_BIN names the executable.
import { spawn, type ChildProcess } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";

export interface HeadlessCore {
  /** http://127.0.0.1:<port>/?token=<token> */
  startUrl: string;
  port: number;
  token: string;
  /** ws://127.0.0.1:<port>/bridge?token=<token> */
  bridgeUrl: string;
  stop(): Promise<void>;
}

export function quorvaneBin(): string {
  return process.env.QUORVANE_BIN ?? resolve(__dirname, "../../../../build/src/quorvane");
}

export function startHeadlessCore(extraArgs: string[] = []): Promise<HeadlessCore> {
  const home = mkdtempSync(join(tmpdir(), "quorvane-core-"));
  const env: NodeJS.ProcessEnv = {
    ...process.env,
    HOME: home,
    XDG_DATA_HOME: join(home, "data"),
    XDG_CONFIG_HOME: join(home, "config"),
    XDG_CACHE_HOME: join(home, "cache"),
  };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const child: ChildProcess = spawn(quorvaneBin(), ["--headless", "--port", "0", ...extraArgs], {
    env,
    stdio: ["ignore", "pipe", "pipe"],
  });
  return new Promise((resolvePromise, reject) => {
    let out = "";
    let err = "";
    const timer = setTimeout(() => fail(new Error(`no start line within 20 s: ${out} ${err}`)), 20000);
    const fail = (e: Error) => {
      clearTimeout(timer);
      child.kill("SIGKILL");
      rmSync(home, { recursive: true, force: true });
      reject(e);
    };
    child.stderr!.on("data", (d: Buffer) => (err += d.toString()));
    child.on("error", fail);
    child.on("exit", (code) => fail(new Error(`quorvane exited (${code}) before starting: ${err}`)));
    child.stdout!.on("data", (d: Buffer) => {
      out += d.toString();
      const m = /Quorvane: (http:\/\/127\.0\.0\.1:(\d+)\/\?token=([0-9a-f]+))/.exec(out);
      if (!m) return;
      clearTimeout(timer);
      child.removeAllListeners("exit");
      const port = Number(m[2]);
      resolvePromise({
        startUrl: m[1],
        port,
        token: m[3],
        bridgeUrl: `ws://127.0.0.1:${port}/bridge?token=${m[3]}`,
        stop: () =>
          new Promise<void>((done) => {
            child.once("exit", () => {
              rmSync(home, { recursive: true, force: true });
              done();
            });
            child.kill("SIGTERM");
          }),
      });
    });
  });
}
