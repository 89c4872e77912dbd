// The window mode under Xvfb: the window opens, the page loads, calls the core
// and hears the answer (it then emits its first-page signal, on which the
// process exits with success). Without the web view runtime the start fails
// with the fixed text. The window toolkit is a module that only window mode
// loads: a headless start maps none of it, and without the module the window
// mode fails with a clear text.
import { copyFileSync, readFileSync } from "node:fs";
import { join } from "node:path";
import { BIN, expect, runToEnd, startHeadless, suite, tempHome } from "./support/harness.mjs";

const s = suite("window-smoke");

async function main() {
  await s.step("window mode starts, the page calls get_api_port and hears 47321", async () => {
    const t = tempHome("quorvane-e2e-window-");
    try {
      const res = await runToEnd("xvfb-run", ["-a", BIN, "--exit-on-command", "event|emit"], t.env, 90_000);
      expect(res.code === 0, `exit ${res.code}: ${res.stderr}`);
      const line = res.stdout.split("\n").find((l) => l.startsWith("Quorvane: command event|emit "));
      expect(line, `no first-page signal: ${res.stdout}`);
      const message = JSON.parse(line.slice("Quorvane: command event|emit ".length));
      expect(message.args.event === "quorvane://first-page", line);
      expect(message.args.payload.api_port === 47321, line);
    } finally {
      t.remove();
    }
  });

  await s.step("without the web view runtime the start fails with the fixed text and code 101", async () => {
    const t = tempHome("quorvane-e2e-noruntime-");
    try {
      const env = { ...t.env, QUORVANE_WEBKIT_HELPER_DIR: "/nonexistent" };
      const res = await runToEnd("xvfb-run", ["-a", BIN], env, 60_000);
      expect(res.code === 101, `exit ${res.code}`);
      expect(
        res.stderr.includes("Failed to setup app: Could not find the webview runtime, make sure it is installed"),
        res.stderr,
      );
    } finally {
      t.remove();
    }
  });
}

async function toolkitSteps() {
  await s.step("a headless start maps neither GTK nor WebKitGTK nor the window module", async () => {
    const core = await startHeadless(["--port", "0"]);
    try {
      const maps = readFileSync(`/proc/${core.child.pid}/maps`, "utf8");
      for (const library of ["libwebkit2gtk-4.1", "libjavascriptcoregtk", "libgtk-3", "quorvane-window.so"]) {
        expect(!maps.includes(library), `the headless process mapped ${library}`);
      }
    } finally {
      await core.stop();
    }
  });

  await s.step("window mode without the window module beside the executable fails with a clear text", async () => {
    const t = tempHome("quorvane-e2e-nomodule-");
    try {
      const alone = join(t.home, "quorvane");
      copyFileSync(BIN, alone);
      const res = await runToEnd("xvfb-run", ["-a", alone], t.env, 60_000);
      expect(res.code === 101, `exit ${res.code}: ${res.stderr}`);
      expect(res.stderr.includes(`Failed to setup app: cannot load the window module ${join(t.home, "quorvane-window.so")}`), res.stderr);
    } finally {
      t.remove();
    }
  });
}

main()
  .then(() => toolkitSteps())
  .catch((e) => console.log(`# ${e?.stack ?? e}`))
  .finally(() => s.finish(4));
