// Printer servers on 127.0.0.1 as their public HTTP APIs answer: a Moonraker
// (Klipper) and an OctoPrint, each holding one print job whose state the suite
// moves on. They answer what the real servers send, whatever our client reads:
// Moonraker wraps its data in "result", leaves out objects it was not asked for
// and answers errors as {"error": {code, message}}; OctoPrint refuses a call
// without the right X-Api-Key (403) and answers 409 while disconnected.
import { startRecordingPeer } from "../../interface/shell/testing/recordingPeer.mjs";

const json = (status, body) => ({ status, headers: { "content-type": "application/json" }, body });

/**
 * A Moonraker. `job` is {state ("standby", "printing", "paused", "complete", "cancelled",
 * "error"), filename, progress (0 to 1), printDuration (s), bed, extruder}; `set` changes it.
 */
export async function startMoonraker(job = {}) {
  let now = { state: "standby", filename: "", progress: 0, printDuration: 0, bed: 22, extruder: 23, ...job };
  const objects = () => ({
    print_stats: { state: now.state, filename: now.filename, print_duration: now.printDuration, total_duration: now.printDuration, filament_used: 0, message: now.state === "error" ? "Heater extruder not heating at expected rate" : "" },
    extruder: { temperature: now.extruder, target: now.state === "printing" ? now.extruder : 0 },
    heater_bed: { temperature: now.bed, target: now.state === "printing" ? now.bed : 0 },
    display_status: { progress: now.progress, message: null },
    virtual_sdcard: { progress: now.progress, is_active: now.state === "printing", file_position: 0 },
  });
  const peer = await startRecordingPeer({
    answers: {
      "GET /server/info": () => json(200, { result: { klippy_connected: true, klippy_state: now.state === "error" ? "error" : "ready", moonraker_version: "v0.8.0" } }),
      "GET /printer/info": () => json(200, { result: { state: "ready", hostname: "voron", software_version: "v0.12.0" } }),
      "GET /printer/objects/query": (request) => {
        const all = objects();
        // Every query key names an object; one the printer has not loaded is left out.
        const status = Object.fromEntries(Object.keys(request.query).filter((name) => name in all).map((name) => [name, all[name]]));
        return json(200, { result: { eventtime: 12345.678, status } });
      },
    },
    fallback: json(404, { error: { code: 404, message: "Not Found" } }),
  });
  return { ...peer, host: `127.0.0.1:${peer.port}`, set: (change) => void (now = { ...now, ...change }) };
}

/**
 * An OctoPrint with API key `apiKey`. `job` is {state ("Operational", "Printing", "Paused",
 * "Error", "Offline"), file, completion (0 to 100), printTime, printTimeLeft (s), bed, tool};
 * `set` changes it.
 */
export async function startOctoPrint(apiKey, job = {}) {
  let now = { state: "Operational", file: null, completion: null, printTime: null, printTimeLeft: null, bed: 21, tool: 22, ...job };
  const refused = (request) => (request.headers["x-api-key"] === apiKey ? null : json(403, { error: "Invalid API key" }));
  const flags = () => ({
    operational: now.state !== "Offline" && now.state !== "Error", printing: now.state === "Printing", paused: now.state === "Paused",
    pausing: false, cancelling: false, sdReady: true, error: now.state === "Error", ready: now.state === "Operational", closedOrError: now.state === "Offline" || now.state === "Error",
  });
  const peer = await startRecordingPeer({
    answers: {
      "GET /api/version": (request) => refused(request) ?? json(200, { api: "0.1", server: "1.9.3", text: "OctoPrint 1.9.3" }),
      "GET /api/printer": (request) => refused(request) ?? (now.state === "Offline"
        ? { status: 409, headers: { "content-type": "text/plain" }, body: "Printer is not operational" }
        : json(200, {
          temperature: { tool0: { actual: now.tool, target: now.state === "Printing" ? now.tool : 0, offset: 0 }, bed: { actual: now.bed, target: now.state === "Printing" ? now.bed : 0, offset: 0 } },
          sd: { ready: true },
          state: { text: now.state, flags: flags() },
        })),
      "GET /api/job": (request) => refused(request) ?? json(200, {
        job: { file: { name: now.file, path: now.file, origin: now.file ? "local" : null }, estimatedPrintTime: now.file ? 3600 : null, filament: null },
        progress: { completion: now.completion, filepos: null, printTime: now.printTime, printTimeLeft: now.printTimeLeft, printTimeLeftOrigin: now.printTimeLeft === null ? null : "estimate" },
        state: now.state,
      }),
    },
    fallback: json(404, { error: "Not found" }),
  });
  return { ...peer, host: `127.0.0.1:${peer.port}`, set: (change) => void (now = { ...now, ...change }) };
}
