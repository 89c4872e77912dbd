// The network scan and the Bambu Lab MQTT link against the real core in a
// pair of network namespaces the suite makes: two printers answer the SSDP
// search and mosquitto (TLS on 8883) stands in for a printer in the peer
// namespace; the host and the browser run in the scan namespace, whose only
// link leads to the peer. The printers are found on the panel's LAN tab and one
// is imported; a report in the "prepare" state shows the printer printing, and
// a report that is not JSON changes nothing. Then the printer reports as the P1
// and A1 series do, one full report and then only what changed: each partial
// report changes only its own fields, and the print's finish makes the rule's
// notification. Without namespaces (no root, no `ip`) the suite says why and
// runs nothing.
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { builtAssetsArgs, expect, launchChromium, requireFromInterface, signIn, startHeadless, suite, until, withDb } from "../support/harness.mjs";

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

const ACCESS_CODE = "12345678";
const SERIAL = "01S00A000000001";

/** mosquitto in the peer namespace: TLS on 10.214.0.2:8883 for the core, plain 1883 for the suite's publisher. */
function startBroker(dir) {
  execFileSync("openssl", ["req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", join(dir, "key.pem"), "-out", join(dir, "cert.pem"), "-days", "2", "-subj", "/CN=printer"], { stdio: "ignore" });
  execFileSync("mosquitto_passwd", ["-b", "-c", join(dir, "passwd"), "bblp", ACCESS_CODE], { stdio: "ignore" });
  writeFileSync(join(dir, "mosquitto.conf"), [
    "per_listener_settings false", "allow_anonymous false", `password_file ${join(dir, "passwd")}`, "persistence false", "user root",
    "listener 8883 10.214.0.2", `certfile ${join(dir, "cert.pem")}`, `keyfile ${join(dir, "key.pem")}`, "listener 1883 10.214.0.2", "",
  ].join("\n"));
  return spawn("ip", ["netns", "exec", PEER, "mosquitto", "-c", join(dir, "mosquitto.conf")], { stdio: "ignore" });
}

const publish = (message) =>
  execFileSync("ip", ["netns", "exec", PEER, "mosquitto_pub", "-h", "10.214.0.2", "-p", "1883", "-u", "bblp", "-P", ACCESS_CODE, "-t", `device/${SERIAL}/report`, "-m", message]);

/** Asks the host, from inside the scan namespace, to open the printer's MQTT link (no page does). */
function connectLink(host, printerId) {
  const ws = requireFromInterface.resolve("ws");
  const script = `
    const WebSocket = require(${JSON.stringify(ws)});
    const s = new WebSocket("ws://127.0.0.1:${host.port}/bridge?token=${host.token}");
    s.on("open", () => s.send(JSON.stringify({ id: 1, cmd: "connect_bambu_mqtt", args: { printerId: "${printerId}", host: "10.214.0.2", serial: "${SERIAL}", accessCode: "${ACCESS_CODE}" } })));
    s.on("message", (m) => { const r = JSON.parse(String(m)); if (r.id === 1) { console.log(JSON.stringify(r)); process.exit(r.err ? 1 : 0); } });
    setTimeout(() => process.exit(2), 15000);`;
  return execFileSync("ip", ["netns", "exec", SCAN, process.execPath, "-e", script]).toString();
}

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
  const brokerDir = mkdtempSync(join(tmpdir(), "quorvane-broker-"));
  const broker = startBroker(brokerDir);
  let host;
  let browser;
  let page;
  try {
    await new Promise((ok, fail) => {
      responder.stdout.on("data", (d) => String(d).includes("ready") && ok());
      responder.once("exit", (code) => fail(new Error(`the responder ended with ${code}`)));
    });
    host = await startHeadless(["--port", "0", ...builtAssetsArgs()], { netns: SCAN });
    browser = await launchChromium({ netns: SCAN });
    await s.step("the scan finds both printers of the peer namespace and one is imported with its firmware and address", async () => {
      let user;
      ({ page, user } = await signIn(host, browser, {
        seed: (db, u) => {
          db.prepare("INSERT INTO printers (id, user_id, name) VALUES ('p-here', ?, 'Na miejscu')").run(u.id);
          db.prepare("INSERT INTO cloud_accounts (id, user_id, platform, email, token) VALUES ('c-bambu', ?, 'bambu_lab', 'farm@example.com', 'x')").run(u.id);
          db.prepare("INSERT INTO printers (id, user_id, name, serial_number) VALUES ('p-x1', ?, 'X1 Carbon', ?)").run(u.id, SERIAL);
          db.prepare("INSERT INTO printer_endpoints (id, user_id, printer_id, firmware, host, serial, cloud_account_id) VALUES ('e-x1', ?, 'p-x1', 'bambu', 'x1.local', ?, 'c-bambu')").run(u.id, SERIAL);
          db.prepare("INSERT INTO workflow_rules (id, user_id, name, enabled, trigger_type, trigger_conditions, actions) VALUES ('r-done', ?, 'Koniec druku', 1, 'printer_finished', '{}', ?)")
            .run(u.id, JSON.stringify([{ type: "create_notification", params: {} }]));
        },
        path: "/printers",
      }));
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

    await s.step("over the MQTT link a report in the prepare state shows the printer printing, and one that is not JSON changes nothing", async () => {
      const card = page.getByTestId("fleet-status-p-x1");
      await card.waitFor();
      const answer = connectLink(host, "p-x1");
      expect(answer.includes('"ok"'), answer);
      // The link subscribes a moment after it connects: report until the card follows.
      await until(async () => {
        publish(JSON.stringify({ print: { gcode_state: "prepare", mc_percent: 3, subtask_name: "plate_1", bed_temper: 40, nozzle_temper: 90 } }));
        return (await card.innerText()).includes("Drukuje");
      }, "the printing state from the report", 30_000);
      expect((await card.innerText()).includes("plate_1") && (await card.innerText()).includes("3%"), await card.innerText());
      // Reports arrive and are stored in the order they were sent: once a report with a progress of its own is
      // stored, every report before it is too.
      const report = (progress) => JSON.stringify({ print: { gcode_state: "prepare", mc_percent: progress, subtask_name: "plate_1", bed_temper: 40, nozzle_temper: 90 } });
      const samples = () => rows(host, "SELECT COUNT(*) AS n FROM printer_telemetry WHERE printer_id = 'p-x1'")[0].n;
      const stored = (progress) => rows(host, "SELECT COUNT(*) AS n FROM printer_telemetry WHERE printer_id = 'p-x1' AND progress = ?", progress)[0].n > 0;
      publish(report(4));
      await until(() => stored(4), "the report at 4 % stored");
      const telemetry = samples();
      publish("this is not json {");
      publish(report(5));
      await until(() => stored(5), "the report at 5 % stored");
      expect(samples() === telemetry + 1, "a report that is not JSON was written");
      await until(async () => (await card.innerText()).includes("5%"), "the card at 5 %");
      expect((await card.innerText()).includes("Drukuje"), await card.innerText());
    });

    await s.step("after a full report, partial reports change only their own fields, and the finish makes the rule's notification", async () => {
      const card = page.getByTestId("fleet-status-p-x1");
      const latest = () => rows(host, "SELECT state, job_name, progress, hotend_temp, bed_temp FROM printer_telemetry WHERE printer_id = 'p-x1' ORDER BY rowid DESC LIMIT 1")[0];
      const full = { command: "push_status", sequence_id: "100", gcode_state: "RUNNING", mc_percent: 36, mc_remaining_time: 50, subtask_name: "plate_2", gcode_file: "/data/Metadata/plate_2.gcode", bed_temper: 60, bed_target_temper: 60, nozzle_temper: 220, nozzle_target_temper: 220, layer_num: 40, total_layer_num: 120 };
      const steps = [
        [full, { state: "printing", job_name: "plate_2", progress: 36, hotend_temp: 220, bed_temp: 60 }],
        [{ command: "push_status", sequence_id: "101", mc_percent: 37, layer_num: 41 }, { state: "printing", job_name: "plate_2", progress: 37, hotend_temp: 220, bed_temp: 60 }],
        [{ command: "push_status", sequence_id: "102", bed_temper: 58 }, { state: "printing", job_name: "plate_2", progress: 37, hotend_temp: 220, bed_temp: 58 }],
        [{ command: "push_status", sequence_id: "103", mc_remaining_time: 48, nozzle_temper: 219 }, { state: "printing", job_name: "plate_2", progress: 37, hotend_temp: 219, bed_temp: 58 }],
      ];
      for (const [report, expected] of steps) {
        publish(JSON.stringify({ print: report }));
        await until(() => JSON.stringify(latest()) === JSON.stringify(expected), `the sample after ${JSON.stringify(report)}`);
      }
      await until(async () => (await card.innerText()).includes("37%"), "the card at 37 %");
      expect((await card.innerText()).includes("Drukuje") && (await card.innerText()).includes("plate_2"), await card.innerText());
      publish(JSON.stringify({ print: { command: "push_status", sequence_id: "104", gcode_state: "FINISH", mc_percent: 100, mc_remaining_time: 0 } }));
      await until(() => rows(host, "SELECT 1 FROM notifications WHERE category = 'printers' AND message = 'Printer p-x1 finished job: plate_2'").length === 1, "the finish's notification");
      expect(JSON.stringify(latest()) === JSON.stringify({ state: "idle", job_name: "plate_2", progress: 100, hotend_temp: 219, bed_temp: 58 }), JSON.stringify(latest()));
      await until(async () => (await card.innerText()).includes("Bezczynna"), "the card idle");
    });
  } finally {
    await browser?.close();
    await host?.stop();
    responder.kill();
    broker.kill();
    removeNamespaces();
    rmSync(brokerDir, { recursive: true, force: true });
    s.finish(3);
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
