// Window mode under Xvfb: the page's window.open of a document it writes gets
// a window of its own, a web address (opened, or navigated to in a popup)
// goes to the desktop's browser, and print() of the popup and of the page
// runs the web view's print operation (into PDF files here, not the dialog).
import { spawn } from "node:child_process";
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { BIN, expect, suite, tempHome, until } from "./support/harness.mjs";

const s = suite("window-print");

function testPage(reportPath) {
  return `<!doctype html><html><head><meta charset="utf-8"><title>print test</title></head>
<body><h1>Main page</h1><script>
const report = {};
const popup = window.open("", "_blank");
report.opened = popup !== null;
if (popup) {
  popup.document.write("<!doctype html><title>Invoice FV/1</title><h1>Invoice FV/1</h1><p>" + "Total 123.00 PLN ".repeat(40) + "</p>");
  popup.document.close();
  report.popupTitle = popup.document.title;
  popup.print();
}
report.external = window.open("https://example.com/listing?id=7", "_blank") === null;
const wandering = window.open("", "_blank");
wandering.location.href = "https://example.com/elsewhere";
window.print();
window.__quorvaneHost.send(JSON.stringify({ id: 1, cmd: "fs|write_text_file",
  args: { path: ${JSON.stringify(reportPath)}, contents: JSON.stringify(report) } }));
</script></body></html>`;
}

async function main() {
  await s.step("window.open and print() reach the host and print through the web view", async () => {
    const t = tempHome("quorvane-e2e-print-");
    const appData = join(t.home, ".local/share/com.quorvane.desktop");
    const assets = join(t.home, "assets");
    const prints = join(t.home, "prints");
    const bin = join(t.home, "bin");
    const reportPath = join(appData, "print-report.json");
    const opened = join(t.home, "opened.txt");
    for (const dir of [appData, assets, prints, bin]) mkdirSync(dir, { recursive: true });
    writeFileSync(join(assets, "index.html"), testPage(reportPath));
    writeFileSync(join(bin, "xdg-open"), `#!/bin/sh\necho "$1" >> ${JSON.stringify(opened)}\n`);
    chmodSync(join(bin, "xdg-open"), 0o755);
    const env = { ...t.env, QUORVANE_PRINT_TO_DIR: prints, PATH: `${bin}:${process.env.PATH}` };
    const child = spawn("xvfb-run", ["-a", BIN, "--assets-dir", assets], { env, stdio: ["ignore", "pipe", "pipe"], detached: true });
    let stdout = "";
    let stderr = "";
    child.stdout.on("data", (d) => (stdout += d));
    child.stderr.on("data", (d) => (stderr += d));
    try {
      await until(() => (stdout.match(/Quorvane: printed /g) ?? []).length >= 2 && existsSync(reportPath), "two prints and the page report", 90_000)
        .catch((e) => {
          throw new Error(`${e.message}\nstdout: ${stdout}\nstderr: ${stderr}`);
        });
      const report = JSON.parse(readFileSync(reportPath, "utf8"));
      expect(report.opened === true, `window.open gave no window: ${JSON.stringify(report)}`);
      expect(report.popupTitle === "Invoice FV/1", JSON.stringify(report));
      expect(report.external === true, `a web address opened a web view: ${JSON.stringify(report)}`);
      const browserCalls = () => (existsSync(opened) ? readFileSync(opened, "utf8").split("\n").filter(Boolean).sort() : []);
      await until(() => browserCalls().length >= 2, "the browser calls");
      const calls = browserCalls();
      expect(calls.join() === "https://example.com/elsewhere,https://example.com/listing?id=7", calls.join());
      for (const name of ["print-1.pdf", "print-2.pdf"]) {
        const file = join(prints, name);
        expect(stdout.includes(`Quorvane: printed ${file}\n`), stdout);
        const pdf = readFileSync(file);
        expect(pdf.subarray(0, 5).toString() === "%PDF-", `${name} is no PDF`);
        expect(/\/Type\s*\/Page[^s]/.test(pdf.toString("latin1")), `${name} has no page`);
      }
      expect(!stdout.includes("print failed"), stdout);
    } finally {
      try {
        process.kill(-child.pid, "SIGTERM");
      } catch {}
      await new Promise((r) => (child.exitCode !== null ? r() : child.once("exit", r)));
      t.remove();
    }
  });
}

main()
  .catch((e) => console.log(`# ${e?.stack ?? e}`))
  .finally(() => s.finish(1));
