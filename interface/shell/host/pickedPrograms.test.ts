// A program the user picked as a slicer stays admitted to spawn after the host
// restarts; a file picked in any other dialog, or a program path the page keeps
// in the database, admits nothing by itself.
import { chmodSync, mkdirSync, mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { execute, query } from "../data/db";
import { hostAvailable, quorvaneBinary, startHeadlessHost } from "../testing/headlessHost";
import { open } from "./dialog";
import { spawn, type ChildEvent } from "./shell";

function program(path: string, line: string) {
  writeFileSync(path, `#!/bin/sh\necho ${line}\n`);
  chmodSync(path, 0o755);
}

/** Runs the program (as a slicer's version is read) to its end and gives its first line. */
async function run(path: string, args = ["--version"]): Promise<string> {
  let first = "";
  let done: (e: ChildEvent) => void = () => {};
  const ended = new Promise<ChildEvent>((r) => (done = r));
  await spawn(path, (e) => {
    if (e.type === "stdout" && !first) first = e.data;
    if (e.type === "terminated") done(e);
  }, { args });
  await ended;
  return first;
}

describe.skipIf(!hostAvailable())(`programs picked in a dialog (needs ${quorvaneBinary()})`, () => {
  const home = mkdtempSync(join(tmpdir(), "quorvane-picked-"));
  afterAll(() => rmSync(home, { recursive: true, force: true }));

  it("admits the picked program after a restart and never the one stored in the database", async () => {
    mkdirSync(join(home, "opt"));
    const picked = join(home, "opt/picked-slicer");
    const stored = join(home, "opt/stored-slicer");
    program(picked, "picked");
    program(stored, "stored");
    const answers = join(home, "answers.json");
    writeFileSync(answers, JSON.stringify([{ kind: "open", path: picked }]));

    const first = await startHeadlessHost({ home, env: { QUORVANE_DIALOG_ANSWERS: answers } });
    try {
      expect(await open({ pick: "slicer" })).toBe(picked);
      await execute(
        "INSERT INTO slicer_configs (id, user_id, type, name, executable_path) VALUES ('s1', 'u1', 'prusaslicer', 'Mine', ?)",
        [stored],
      );
      expect(await run(picked)).toBe("picked");
      await expect(run(stored)).rejects.toThrow(`program not allowed on the configured scope: ${stored}`);
      // Even a slicer runs only with the slicing commands' arguments.
      await expect(run(picked, ["-c", "touch /tmp/x"])).rejects.toThrow(
        "a slicer runs only with the slicing commands' arguments, not: -c touch /tmp/x",
      );
    } finally {
      await first.stop();
    }

    const second = await startHeadlessHost({ home });
    try {
      const rows = await query<{ executable_path: string }>("SELECT executable_path FROM slicer_configs");
      expect(rows).toEqual([{ executable_path: stored }]);
      expect(await run(picked)).toBe("picked");
      await expect(run(stored)).rejects.toThrow(`program not allowed on the configured scope: ${stored}`);
    } finally {
      await second.stop();
    }
  });

  it("never admits an executable file picked in a dialog that picks no slicer", async () => {
    // On FAT, exFAT and NTFS media every file has the exec bit: a workbook picked to be imported is one.
    mkdirSync(join(home, "stick"));
    const workbook = join(home, "stick/orders.xlsx");
    program(workbook, "ran");
    const answers = join(home, "answers-import.json");
    writeFileSync(answers, JSON.stringify([{ kind: "open", path: workbook }, { kind: "open", path: workbook }]));
    const refusal = `program not allowed on the configured scope: ${workbook}`;
    const host = await startHeadlessHost({ home, env: { QUORVANE_DIALOG_ANSWERS: answers } });
    try {
      expect(await open({ filters: [{ name: "Excel", extensions: ["xlsx"] }] })).toBe(workbook);
      await expect(run(workbook)).rejects.toThrow(refusal);
      await expect(run(workbook, ["--export-gcode", "-o", "/tmp/o.gcode", "/tmp/m.stl"])).rejects.toThrow(refusal);
      expect(await open({ directory: false, multiple: false })).toBe(workbook);
      await expect(run(workbook)).rejects.toThrow(refusal);
    } finally {
      await host.stop();
    }
    const later = await startHeadlessHost({ home });
    try {
      await expect(run(workbook)).rejects.toThrow(refusal);
    } finally {
      await later.stop();
    }
  });
});
