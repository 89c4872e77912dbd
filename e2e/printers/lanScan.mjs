// The network scan against the real core in a pair of network namespaces the
// suite makes: two printers answer the SSDP search in the peer namespace; the
// host and the browser run in the scan namespace, whose only link leads to the
// peer. The printers are found on the panel's LAN tab and one is imported.
// Without namespaces (no root, no `ip`) the suite says why and runs nothing.
import { execFileSync, spawn } from "node:child_process";
import { builtAssetsArgs, expect, launchChromium, signIn, startHeadless, suite, until, withDb } from "../support/harness.mjs";

const s = suite("lan-scan");
const tag = String(process.pid % 100000);
const SCAN = `qv_lscan_${tag}`;
const PEER = `qv_lpeer_${tag}`;
const rows = (host, sql, ...params) => withDb(host.dbPath, (db) => db.prepare(sql).all(...params), { readonly: true });
const ip = (...args) => execFileSync("ip", args, { stdio: ["ignore", "ignore", "pipe"] });

function makeNamespaces() {
  const a = `qls${tag}`, b = `qlp${tag}`;
  ip("netns", "add", SCAN);
  ip("netns", "add", PEER);
  ip("link", "add", a, "netns", SCAN, "type", "veth", "peer", "name", b, "netns", PEER);
  ip("-n", SCAN, "addr", "add", "10.214.0.1/24", "dev", a);
  ip("-n", SCAN, "link", "set", a, "up");
  ip("-n", SCAN, "link", "set", "lo", "up");
  ip("-n", SCAN, "route", "add", "224.0.0.0/4", "dev", a);
  ip("-n", PEER, "addr", "add", "10.214.0.2/24", "dev", b);
  ip("-n", PEER, "addr", "add", "10.214.0.3/24", "dev", b);
  ip("-n", PEER, "link", "set", b, "up");
  ip("-n", PEER, "link", "set", "lo", "up");
}

function removeNamespaces() {
  for (const ns of [SCAN, PEER]) {
    try {
      ip("netns", "del", ns);
    } catch {
      // Not made, or already gone.
    }
  }
}

// Two printers answering the search from their own addresses, as SSDP devices do.
const RESPONDER = `
const dgram = require("node:dgram");
const listen = dgram.createSocket({ type: "udp4", reuseAddr: true });
const answers = [["10.214.0.2", "Moonraker/0.8", "http://10.214.0.2:7125/", "uuid:voron"], ["10.214.0.3", "OctoPrint 1.9", "http://10.214.0.3:5000/", "uuid:octo"]];
const senders = answers.map(([addr]) => { const s = dgram.createSocket("udp4"); s.bind(0, addr); return s; });
listen.on("message", (msg, from) => {
  if (!msg.toString().startsWith("M-SEARCH")) return;
  answers.forEach(([, server, location, usn], i) => {
    const text = "HTTP/1.1 200 OK\\r\\nSERVER: " + server + "\\r\\nLOCATION: " + location + "\\r\\nUSN: " + usn + "\\r\\nST: upnp:rootdevice\\r\\n\\r\\n";
    senders[i].send(text, from.port, from.address);
  });
});
listen.bind(1900, () => { listen.addMembership("239.255.255.250", "10.214.0.2"); console.log("ready"); });
`;

async function main() {
  try {
    makeNamespaces();
  } catch (e) {
    removeNamespaces();
    console.log(`# skipped: network namespaces cannot be made here (${String(e.stderr || e.message).trim()}); no search was sent`);
    console.log("lan-scan: 0 passed, 0 failed");
    return;
  }
  const responder = spawn("ip", ["netns", "exec", PEER, process.execPath, "-e", RESPONDER], { stdio: ["ignore", "pipe", "inherit"] });
  let host;
  let browser;
  try {
    await new Promise((ok, fail) => {
      responder.stdout.on("data", (d) => String(d).includes("ready") && ok());
      responder.once("exit", (code) => fail(new Error(`the responder ended with ${code}`)));
    });
    host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { netns: SCAN });
    browser = await launchChromium({ netns: SCAN });
    await s.step("the scan finds both printers of the peer namespace and one is imported with its firmware and address", async () => {
      const { page, user } = await signIn(host, browser, {
        seed: (db, u) => db.prepare("INSERT INTO printers (id, user_id, name) VALUES ('p-here', ?, 'Na miejscu')").run(u.id),
        path: "/printers",
      });
      await page.getByRole("button", { name: "Na miejscu" }).click();
      await page.getByRole("tab", { name: "Połączenia" }).click();
      await page.getByRole("tab", { name: "LAN" }).click();
      await page.getByRole("button", { name: "Skanuj sieć LAN" }).click();
      await page.locator(".toast").filter({ hasText: "Znalezione drukarki: 2" }).first().waitFor({ timeout: 30_000 });
      const voron = page.locator("li", { hasText: "10.214.0.2:7125" });
      expect((await voron.innerText()).includes("klipper"), await voron.innerText());
      expect((await page.locator("li", { hasText: "10.214.0.3:5000" }).innerText()).includes("octoprint"), "the OctoPrint printer");
      await voron.getByRole("button", { name: "Importuj" }).click();
      await until(() => rows(host, "SELECT COUNT(*) AS n FROM printer_endpoints WHERE host = '10.214.0.2'")[0].n === 1, "the imported endpoint");
      const [row] = rows(host, "SELECT p.name, p.status, e.firmware, e.api_key FROM printers p JOIN printer_endpoints e ON e.printer_id = p.id WHERE e.host = '10.214.0.2' AND p.user_id = ?", user.id);
      expect(JSON.stringify(row) === JSON.stringify({ name: "Moonraker/0.8", status: "free", firmware: "klipper", api_key: null }), JSON.stringify(row));
    });
  } finally {
    await browser?.close();
    await host?.stop();
    responder.kill();
    removeNamespaces();
    s.finish(1);
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
