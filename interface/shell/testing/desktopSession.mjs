// The desktop services a host may reach, made private to one test: a recording
// `xdg-open` first on PATH, and on request a D-Bus session bus of its own with
// an unlocked gnome-keyring-daemon (the secret store) on it.
import { spawn } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";

async function until(check, what, timeoutMs) {
  const end = Date.now() + timeoutMs;
  while (!(await check())) {
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await new Promise((r) => setTimeout(r, 50));
  }
}

// One call per line, its arguments separated by tabs.
const RECORDER = `#!/bin/sh
first=1
for a in "$@"; do
  if [ $first -eq 0 ]; then printf '\\t' >> "$QUORVANE_TEST_OPENED_LOG"; fi
  printf '%s' "$a" >> "$QUORVANE_TEST_OPENED_LOG"
  first=0
done
printf '\\n' >> "$QUORVANE_TEST_OPENED_LOG"
if [ -e "$QUORVANE_TEST_OPENED_LOG.fail" ]; then exit 3; fi
`;

/**
 * Prepares the session in `dir` for a host whose environment is `env`
 * (HOME and XDG_* of the test's home). With `bus`, starts dbus-daemon and,
 * with `keyring` too, gnome-keyring-daemon, and waits until the keyring's
 * login collection exists. `env()` gives the variables to add to the host's.
 */
export async function startDesktopSession(dir, env, { bus = false, keyring = bus } = {}) {
  const bin = join(dir, "bin");
  const runtime = join(dir, "run");
  mkdirSync(bin, { recursive: true });
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  chmodSync(runtime, 0o700);
  const openedLog = join(dir, "opened.log");
  writeFileSync(join(bin, "xdg-open"), RECORDER);
  chmodSync(join(bin, "xdg-open"), 0o755);

  const socket = join(runtime, "bus");
  const added = {
    PATH: `${bin}:${env.PATH ?? process.env.PATH ?? "/usr/bin:/bin"}`,
    QUORVANE_TEST_OPENED_LOG: openedLog,
    XDG_RUNTIME_DIR: runtime,
    // With no bus of its own the host must not find the user's real one.
    DBUS_SESSION_BUS_ADDRESS: `unix:path=${socket}`,
  };
  const children = [];
  const stop = async () => {
    for (const child of children.reverse()) {
      if (child.exitCode !== null || child.signalCode !== null) continue;
      const exited = new Promise((r) => child.once("exit", r));
      child.kill("SIGTERM");
      const timer = setTimeout(() => child.kill("SIGKILL"), 5_000);
      await exited;
      clearTimeout(timer);
    }
  };
  const daemonEnv = { ...env, ...added };
  const start = (program, args, input) => {
    const child = spawn(program, args, { env: daemonEnv, stdio: [input === undefined ? "ignore" : "pipe", "ignore", "pipe"] });
    let err = "";
    child.stderr.on("data", (d) => (err += d));
    child.on("error", (e) => (err += String(e)));
    if (input !== undefined) child.stdin.end(input);
    children.push(child);
    return () => err;
  };
  try {
    if (bus) {
      const busErr = start("dbus-daemon", ["--session", "--nofork", "--nopidfile", `--address=unix:path=${socket}`]);
      await until(() => existsSync(socket), `the session bus (${busErr()})`, 10_000);
      if (keyring) {
        const keyErr = start("gnome-keyring-daemon", ["--foreground", "--unlock", "--components=secrets"], "test-password");
        // A store before the login collection exists asks for a prompt and fails.
        const login = join(env.XDG_DATA_HOME ?? join(env.HOME, ".local/share"), "keyrings", "login.keyring");
        await until(() => existsSync(login), `the keyring's login collection (${keyErr()})`, 30_000);
      }
    }
  } catch (error) {
    await stop();
    throw error;
  }
  return {
    env: added,
    /** The calls the host made to xdg-open, each as its list of arguments. */
    opened: () => (existsSync(openedLog) ? readFileSync(openedLog, "utf8").split("\n").filter(Boolean).map((l) => l.split("\t")) : []),
    /** From now on xdg-open records its call and fails (true), or succeeds again (false). */
    failOpener: (fail) => (fail ? writeFileSync(`${openedLog}.fail`, "") : rmSync(`${openedLog}.fail`, { force: true })),
    stop,
  };
}
