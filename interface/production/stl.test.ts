// The STL store against a real headless host: copies land in the data folder
// under the owner's id, and only the store's own paths are read or removed.
import { existsSync, mkdtempSync, readFileSync, rmSync, statSync, truncateSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import {
  isStoredStlPath, loadStoredStl, pickAndStoreStl, pickedFileName, readStoredStl, removeStoredStl, STL_PREVIEW_LIMIT,
  storedStlPath, storeStlFile,
} from "./stl";
import { FileTooLargeError } from "../shell/host/fs";

describe("STL store paths", () => {
  it.each([
    ["stl_models/3f2a9c1e-0b7d-4c55-9a0e-1f2e3d4c5b6a.stl", true],
    ["stl_models/model-12.stl", true],
    ["stl_models/../quorvane.db", false],
    ["stl_models/../../etc/passwd.stl", false],
    ["/etc/passwd", false],
    ["/home/u/stl_models/a.stl", false],
    ["stl_models/sub/a.stl", false],
    ["stl_models\\a.stl", false],
    ["stl_models/a.STL", false],
    ["stl_models/.stl", false],
    ["other/a.stl", false],
    ["", false],
  ])("%j is a stored path: %s", (path, ok) => {
    expect(isStoredStlPath(path)).toBe(ok);
  });

  it.each(["../x", "a/b", "", "a b", "x.stl", "..", "/abs"])("owner %j is refused", (owner) => {
    expect(() => storedStlPath(owner)).toThrow(/valid STL owner/);
  });

  it.each([
    ["/home/ala/Models/Benchy.stl", "Benchy.stl"],
    ["C:\\Users\\ala\\cube.stl", "cube.stl"],
    ["/home/ala/dir/", "owner-1.stl"],
  ])("the picked file %j is named %j", (path, name) => {
    expect(pickedFileName(path, "owner-1")).toBe(name);
  });
});

describe.skipIf(!hostAvailable())(`STL store through the host (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let outside: string;
  let answers: string;
  beforeAll(async () => {
    outside = mkdtempSync(join(tmpdir(), "quorvane-stl-"));
    answers = join(outside, "answers.json");
    writeFileSync(answers, "[]");
    host = await startHeadlessHost({ env: { QUORVANE_DIALOG_ANSWERS: answers } });
  }, 60_000);
  afterAll(async () => {
    await host?.stop();
    rmSync(outside, { recursive: true, force: true });
  });
  const userFileInData = (name: string, bytes: Buffer) => {
    const file = join(host.appData, name);
    writeFileSync(file, bytes);
    return file;
  };
  const userFile = (name: string, bytes: Buffer) => {
    const file = join(outside, name);
    writeFileSync(file, bytes);
    return file;
  };
  const answer = (list: object[]) => writeFileSync(answers, JSON.stringify(list));

  it("a second file for the same owner replaces the first and is named after itself", async () => {
    answer([{ kind: "open", path: userFile("first.stl", Buffer.from("solid a\nendsolid a\n")) }]);
    const first = await pickAndStoreStl("owner-a");
    expect(first).toEqual({ relativePath: "stl_models/owner-a.stl", filename: "first.stl" });

    const second = Buffer.alloc(84 + 50);
    second.writeUInt32LE(1, 80);
    answer([{ kind: "open", path: userFile("Second Part.stl", second) }]);
    expect(await pickAndStoreStl("owner-a")).toEqual({ relativePath: "stl_models/owner-a.stl", filename: "Second Part.stl" });
    expect(readFileSync(join(host.appData, "stl_models/owner-a.stl"))).toEqual(second);

    const read = await readStoredStl("stl_models/owner-a.stl");
    expect(read).toBeInstanceOf(ArrayBuffer);
    expect(Buffer.from(read!)).toEqual(second);
  });

  it("a cancelled dialog stores nothing", async () => {
    answer([{ kind: "open", cancel: true }]);
    expect(await pickAndStoreStl("owner-cancel")).toBeNull();
    expect(existsSync(join(host.appData, "stl_models/owner-cancel.stl"))).toBe(false);
  });

  it("an owner id that names another place is refused before any dialog", async () => {
    answer([{ kind: "open", path: userFile("x.stl", Buffer.from("solid")) }]);
    await expect(pickAndStoreStl("../quorvane")).rejects.toThrow(/valid STL owner/);
    // The answer is still queued: no dialog was shown.
    expect(JSON.parse(readFileSync(answers, "utf8"))).toHaveLength(1);
    answer([]);
  });

  it("reads and removals outside the store give null or nothing, with a console line, and touch no file", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    try {
      writeFileSync(join(host.appData, "keep.stl"), "solid keep");
      expect(await readStoredStl("stl_models/../keep.stl")).toBeNull();
      expect(await readStoredStl(join(host.appData, "keep.stl"))).toBeNull();
      await removeStoredStl("stl_models/../keep.stl");
      expect(existsSync(join(host.appData, "keep.stl"))).toBe(true);
      expect(errors.mock.calls.map((c) => c[0])).toEqual(["STL read error", "STL read error", "STL remove error"]);

      errors.mockClear();
      expect(await readStoredStl("stl_models/never-stored.stl")).toBeNull();
      expect(errors.mock.calls.map((c) => c[0])).toEqual(["STL read error"]);

      // Removing a path that does not exist does nothing and reports nothing.
      errors.mockClear();
      await removeStoredStl("stl_models/never-stored.stl");
      expect(errors).not.toHaveBeenCalled();
    } finally {
      errors.mockRestore();
    }
  });

  it("stores files of any size without the page holding them, and reads for preview only up to its bound", async () => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    try {
      // Sparse files: sizes past one bridge message (and past the preview bound) without the disk space.
      const huge = join(host.appData, "huge.stl");
      writeFileSync(huge, "solid huge");
      truncateSync(huge, STL_PREVIEW_LIMIT + 1);
      const stored = await storeStlFile("owner-huge", huge);
      expect(statSync(join(host.appData, stored.relativePath)).size).toBe(STL_PREVIEW_LIMIT + 1);
      expect(existsSync(join(host.appData, `${stored.relativePath}.part`))).toBe(false);
      const refusal = await loadStoredStl(stored.relativePath).catch((e: unknown) => e);
      expect(refusal).toBeInstanceOf(FileTooLargeError);
      expect((refusal as FileTooLargeError).limit).toBe(STL_PREVIEW_LIMIT);
      expect(await readStoredStl(stored.relativePath)).toBeNull();
      expect(errors.mock.calls.map((c) => c[0])).toEqual(["STL read error"]);

      // Larger than one read of the host: read in parts, byte for byte.
      const large = Buffer.alloc(40 * 1024 * 1024);
      large.write("solid large", 0);
      large.write("endsolid large", large.length - 14);
      const parts = await storeStlFile("owner-large", userFileInData("large.stl", large));
      const bytes = Buffer.from((await loadStoredStl(parts.relativePath)) as ArrayBuffer);
      expect(bytes.length).toBe(large.length);
      expect(bytes.equals(large)).toBe(true);
    } finally {
      errors.mockRestore();
    }
  });

  it("remove deletes the stored file", async () => {
    // A file inside the data folder needs no dialog to be read.
    const source = join(host.appData, "rm-source.stl");
    writeFileSync(source, "solid rm");
    const stored = await storeStlFile("owner-rm", source);
    expect(stored.filename).toBe("rm-source.stl");
    expect(existsSync(join(host.appData, stored.relativePath))).toBe(true);
    await removeStoredStl(stored.relativePath);
    expect(existsSync(join(host.appData, stored.relativePath))).toBe(false);
  });
});
