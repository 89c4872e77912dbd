// @vitest-environment jsdom
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it, vi } from "vitest";
import { v4 as uuidv4 } from "uuid";
import { query } from "../shell/data/db";
import { readFile } from "../shell/host/fs";
import { resolveDirectory } from "../shell/host/path";
import { insertUser } from "../shell/testing/testDb";
import { auditSettled } from "../shell/audit/auditLog";
import { startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { startRecordingPeer, type RecordingPeer } from "../shell/testing/recordingPeer.mjs";
import { makeTestCa } from "../shell/testing/testCa.mjs";
import { testRoutingEnv } from "../shell/testing/testRouting.mjs";
import { fetchModelMetadata } from "./modelMetadata";
import { addBrowsedModel } from "./modelImport";
import { photoBytes, saveProductPhoto } from "./productPhoto";
import { NEW_MODEL_FORM, saveModel } from "./models";

const SITE = "www.printables.com";
const FILES = "bria-api-temp-results.s3.amazonaws.com";
const PNG = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0, 0, 0, 13]);

describe("model pages and photos over the host's HTTP client", () => {
  let dir: string;
  let peer: RecordingPeer;
  let host: HeadlessHost;
  let account: string;
  beforeAll(async () => {
    dir = mkdtempSync(join(tmpdir(), "quorvane-models-"));
    const ca = makeTestCa(dir, [SITE, FILES]);
    peer = await startRecordingPeer({ tls: ca });
    host = await startHeadlessHost({ env: testRoutingEnv({ caFile: ca.caFile, routes: [[SITE, 443, peer.port], [FILES, 443, peer.port]] }) });
    account = await insertUser(`fetch-${uuidv4()}`);
  }, 60_000);
  afterAll(async () => {
    await auditSettled();
    await host?.stop();
    await peer?.close();
    rmSync(dir, { recursive: true, force: true });
  });

  it("a page answered 404 yields only source and address, and cannot be added", async () => {
    vi.spyOn(console, "warn").mockImplementation(() => undefined);
    peer.answer("GET /model/404-missing", { status: 404, body: "<html><title>Not found</title></html>" });
    const url = `https://${SITE}/model/404-missing`;
    const meta = await fetchModelMetadata(url);
    expect(meta).toEqual({ source: "printables", url });
    await expect(addBrowsedModel(account, meta)).rejects.toThrow("modelBrowser.noDataFound");
    const [sent] = peer.requestsTo("GET /model/404-missing");
    expect(sent.headers["user-agent"]).toBe("Quorvane/2.0 (Desktop ERP for 3D printing)");
    expect(sent.headers.accept).toBe("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8");
  });

  it("a page read over the network becomes a model with its source in the notes", async () => {
    peer.answer("GET /model/7-hook", { headers: { "content-type": "text/html" }, body: '<html><head><title>Wall Hook | Printables.com</title><meta property="og:description" content="Strong hook"></head></html>' });
    const url = `https://${SITE}/model/7-hook`;
    const id = await addBrowsedModel(account, await fetchModelMetadata(url));
    expect(await query("SELECT name, description, notes FROM models WHERE id = ?", [id])).toEqual([
      { name: "Wall Hook", description: "Strong hook", notes: `Source: printables | ${url}` },
    ]);
  });

  it("a downloaded body that is not an image is refused; a PNG is written under the model's id, twice to one file", async () => {
    peer.answer("GET /page.png", { headers: { "content-type": "image/png" }, body: "<html>not a picture</html>" });
    await expect(photoBytes(`https://${FILES}/page.png`)).rejects.toThrow("photo.errors.notImage");
    peer.answer("GET /out.png", { headers: { "content-type": "image/png" }, body: PNG });
    const model = await saveModel(account, null, { ...NEW_MODEL_FORM, name: "Lamp" });
    const bytes = await photoBytes(`https://${FILES}/out.png`);
    expect(await saveProductPhoto(account, model, bytes, "first")).toBe(`product_photos/${model}.png`);
    await saveProductPhoto(account, model, await photoBytes(`data:image/png;base64,${PNG.toString("base64")}`), "second");
    expect(Buffer.from(await readFile(await resolveDirectory("AppData", `product_photos/${model}.png`))).equals(PNG)).toBe(true);
    expect(await query("SELECT photo_path, photo_prompt FROM models WHERE id = ?", [model])).toEqual([{ photo_path: `product_photos/${model}.png`, photo_prompt: "second" }]);
    await expect(photoBytes("data:image/png;base64,PGh0bWw+")).rejects.toThrow("photo.errors.notImage");
    const other = await insertUser(`fetch-other-${uuidv4()}`);
    await expect(saveProductPhoto(other, model, bytes, "theirs")).rejects.toThrow("models.errors.gone");
  });
});
