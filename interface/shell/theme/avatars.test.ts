// Avatars against a real headless host: the picked file is copied through the
// file facility into the data folder and the path kept in users.avatar_path.
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { query } from "../data";
import { open } from "../host/dialog";
import { hostAvailable, startHeadlessHost, type HeadlessHost } from "../testing/headlessHost";
import { insertUser } from "../testing/testDb";
import { avatarImageSource, isInsideFolder, removeAvatar, uploadAvatar } from "./avatars";

const PNG = Buffer.from("89504e470d0a1a0a0000000d49484452", "hex");
const JPG = Buffer.from("ffd8ffe000104a464946", "hex");

describe.skipIf(!hostAvailable())("avatars through the host", () => {
  let host: HeadlessHost;
  let outside: string;
  let answers: string;

  beforeAll(async () => {
    outside = mkdtempSync(join(tmpdir(), "quorvane-pictures-"));
    answers = join(outside, "answers.json");
    writeFileSync(answers, "[]");
    host = await startHeadlessHost({ env: { QUORVANE_DIALOG_ANSWERS: answers } });
  });
  afterAll(async () => {
    await host?.stop();
    rmSync(outside, { recursive: true, force: true });
  });

  // A picture outside every scope, admitted because the open dialog picked it.
  async function pick(name: string, bytes: Buffer): Promise<string> {
    const file = join(outside, name);
    writeFileSync(file, bytes);
    writeFileSync(answers, JSON.stringify([{ kind: "open", path: file }]));
    const picked = await open({ filters: [{ name: "Images", extensions: ["jpg", "jpeg", "png", "webp"] }] });
    expect(picked).toBe(file);
    return file;
  }
  const avatarOf = async (id: string) =>
    (await query<{ avatar_path: string | null }>("SELECT avatar_path FROM users WHERE id = ?", [id]))[0]?.avatar_path;

  it("upload stores the file under the user id with a lower-case extension, and reads back", async () => {
    const id = await insertUser("ala");
    const source = await pick("Portrait.PNG", PNG);
    const stored = await uploadAvatar(id, source);
    expect(stored).toBe(join(host.appData, "user-avatars", `${id}.png`));
    expect(readFileSync(stored)).toEqual(PNG);
    expect(await avatarOf(id)).toBe(stored);
    expect(await avatarImageSource(stored)).toBe(`data:image/png;base64,${PNG.toString("base64")}`);

    // A new picture of another type replaces the path; the older file stays on disk.
    const again = await uploadAvatar(id, await pick("me.jpeg", JPG));
    expect(again).toBe(join(host.appData, "user-avatars", `${id}.jpeg`));
    expect(await avatarOf(id)).toBe(again);
    expect(existsSync(stored)).toBe(true);

    await removeAvatar(id);
    expect(await avatarOf(id)).toBeNull();
    expect(existsSync(again)).toBe(false);
  });

  it.each([
    ["anim.gif", "Invalid file type: .gif. Allowed: jpg, jpeg, png, webp"],
    ["noextension", "Invalid file type: .. Allowed: jpg, jpeg, png, webp"],
    ["archive.png.exe", "Invalid file type: .exe. Allowed: jpg, jpeg, png, webp"],
  ])("%s is refused and changes nothing", async (name, message) => {
    const id = await insertUser(`u-${name}`);
    const source = join(outside, name);
    writeFileSync(source, PNG);
    await expect(uploadAvatar(id, source)).rejects.toThrow(message);
    expect(await avatarOf(id)).toBeNull();
    expect(existsSync(join(host.appData, "user-avatars", `${id}.gif`))).toBe(false);
  });

  it.each([
    ["an unknown user", "5d4a0f3e-0000-4000-8000-000000000000", /No such user/],
    ["an id that would leave the folder", "../../escape", /Invalid user id/],
  ])("upload for %s fails without writing a file", async (_name, id, message) => {
    const source = await pick("ok.png", PNG);
    await expect(uploadAvatar(id, source)).rejects.toThrow(message);
    expect(existsSync(join(host.appData, "user-avatars", `${id}.png`))).toBe(false);
  });

  it("remove clears a path outside the avatar folder without deleting that file", async () => {
    const id = await insertUser("bob");
    const foreign = join(host.appData, "keep-me.png");
    mkdirSync(host.appData, { recursive: true });
    writeFileSync(foreign, PNG);
    const { execute } = await import("../data");
    await execute("UPDATE users SET avatar_path = ? WHERE id = ?", [foreign, id]);
    await removeAvatar(id);
    expect(await avatarOf(id)).toBeNull();
    expect(existsSync(foreign)).toBe(true);
  });

  it("remove of a user whose file is already gone still clears the path", async () => {
    const id = await insertUser("cid");
    const stored = await uploadAvatar(id, await pick("c.webp", PNG));
    rmSync(stored);
    await removeAvatar(id);
    expect(await avatarOf(id)).toBeNull();
  });
});

describe("the folder an avatar may be deleted from", () => {
  // [path, folder, inside]: only files below the avatar folder are removed.
  it.each([
    ["/home/u/.local/share/q/user-avatars/u1.png", "/home/u/.local/share/q/user-avatars", true],
    ["C:\\Users\\Ola\\AppData\\Roaming\\q\\user-avatars\\u1.png", "C:\\Users\\Ola\\AppData\\Roaming\\q\\user-avatars", true],
    ["C:/Users/Ola/AppData/Roaming/q/user-avatars/u1.png", "C:\\Users\\Ola\\AppData\\Roaming\\q\\user-avatars", true], // either separator
    ["c:\\users\\ola\\appdata\\roaming\\q\\USER-AVATARS\\u1.png", "C:\\Users\\Ola\\AppData\\Roaming\\q\\user-avatars", true], // Windows ignores case
    ["/home/u/.local/share/q/USER-AVATARS/u1.png", "/home/u/.local/share/q/user-avatars", false], // elsewhere it does not
    ["/home/u/.local/share/q/user-avatars", "/home/u/.local/share/q/user-avatars", false], // the folder itself
    ["/home/u/.local/share/q/user-avatars-old/u1.png", "/home/u/.local/share/q/user-avatars", false],
    ["/home/u/.local/share/q/user-avatars/../users.db", "/home/u/.local/share/q/user-avatars", false],
    ["C:\\Users\\Ola\\AppData\\Roaming\\q\\user-avatars\\..\\quorvane.db", "C:\\Users\\Ola\\AppData\\Roaming\\q\\user-avatars", false],
    ["D:\\q\\user-avatars\\u1.png", "C:\\q\\user-avatars", false], // another drive
    ["home/u/.local/share/q/user-avatars/u1.png", "/home/u/.local/share/q/user-avatars", false], // relative
  ])("%s below %s: %s", (path, folder, inside) => {
    expect(isInsideFolder(path, folder)).toBe(inside);
  });
});
