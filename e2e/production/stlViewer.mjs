// The STL viewer in Debian's Chromium, on a page of its own served by Vite: ASCII and
// binary files drawn (mesh pixels over the background), an empty and a truncated file
// showing the load error with the view still usable, and a resize that widens the view
// without distorting the mesh. A still view draws no frames; the workers' analysis and
// mesh equal those worked out on the page's thread.
import { asciiCube, binaryCube, truncatedBinary } from "../support/stlFiles.mjs";
import { meshShare as meshPixels } from "../support/meshPixels.mjs";
import { expect, launchChromium, requireFromInterface, root, suite, until } from "../support/harness.mjs";
import { join } from "node:path";

const s = suite("stl-viewer");
const STEPS = 6;

async function main() {
  const { createServer } = requireFromInterface("vite");
  const server = await createServer({ root: join(root, "interface"), logLevel: "error", server: { host: "127.0.0.1", port: 0, strictPort: false, hmr: false } });
  await server.listen();
  const address = server.httpServer.address();
  const browser = await launchChromium();
  const page = await browser.context.newPage();
  page.setDefaultTimeout(20_000);
  const errors = [];
  page.on("pageerror", (e) => errors.push(e.message));
  try {
    await page.setViewportSize({ width: 1000, height: 700 });
    await page.goto(`http://127.0.0.1:${address.port}/production/testing/stlViewerHarness.html`);
    await page.getByText("No STL file").waitFor();
    const show = async (bytes, height = 320) => {
      await page.evaluate(([b64, h]) => {
        window.viewerEvents = [];
        window.showStl(b64, h);
      }, [bytes === null ? null : Buffer.from(bytes).toString("base64"), height]);
      await until(() => page.evaluate(() => window.viewerEvents.includes("ready")), "the viewer's first frame");
    };
    const meshShare = () => meshPixels(page, "[data-testid=stl-view]");

    await s.step("ASCII and binary files of the same cube are drawn alike, without a load error", async () => {
      await show(new TextEncoder().encode(asciiCube(20)));
      const ascii = await meshShare();
      expect(await page.getByText("Failed to load STL file").count() === 0, "the ASCII file showed the load error");
      await show(binaryCube(20));
      const binary = await meshShare();
      expect(ascii > 0.05 && binary > 0.05, `too little mesh drawn: ASCII ${ascii}, binary ${binary}`);
      expect(Math.abs(ascii - binary) < 0.05, `the two files drew differently: ${ascii} vs ${binary}`);
      await page.getByText("Drag to rotate, scroll to zoom").waitFor();
    });

    await s.step("a truncated and an empty file show the load error and the view stays usable", async () => {
      for (const bytes of [truncatedBinary(), new Uint8Array(0)]) {
        await show(bytes);
        await page.getByRole("alert").filter({ hasText: "Failed to load STL file" }).waitFor();
        expect(await meshShare() < 0.05, "a mesh was drawn for a broken file");
        const box = await page.getByTestId("stl-view").boundingBox();
        await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
        await page.mouse.down();
        await page.mouse.move(box.x + box.width / 2 + 80, box.y + box.height / 2 + 20, { steps: 5 });
        await page.mouse.up();
        await page.mouse.wheel(0, 200);
      }
      expect(errors.length === 0, errors.join("\n"));
    });

    await s.step("a resize widens the view to its container and keeps the height, so the mesh keeps its shape", async () => {
      await show(binaryCube(20), 300);
      const size = () => page.evaluate(() => {
        const c = document.querySelector("[data-testid=stl-view] canvas");
        const box = document.querySelector("[data-testid=stl-view]").getBoundingClientRect();
        return { css: [c.clientWidth, c.clientHeight], box: [Math.round(box.width), Math.round(box.height)] };
      });
      const before = await size();
      await page.setViewportSize({ width: 640, height: 700 });
      await until(async () => (await size()).css[0] < before.css[0], "the view to follow the narrower window");
      const after = await size();
      expect(after.css[0] === after.box[0] && after.css[1] === 300 && before.css[1] === 300, JSON.stringify({ before, after }));
      // The cube's drawn height in pixels stays (the aspect follows the width, not a stretch).
      const cubeHeight = () => page.evaluate(() => {
        const canvas = document.querySelector("[data-testid=stl-view] canvas");
        const copy = document.createElement("canvas");
        copy.width = canvas.width;
        copy.height = canvas.height;
        const ctx = copy.getContext("2d");
        ctx.drawImage(canvas, 0, 0);
        const x = Math.floor(copy.width / 2);
        let top = -1;
        let bottom = -1;
        for (let y = 0; y < copy.height; y++) {
          const [r, g, b] = ctx.getImageData(x, y, 1, 1).data;
          if (g > 120 && b > 120 && r < 140) { if (top < 0) top = y; bottom = y; }
        }
        return bottom - top;
      });
      // A resize clears the canvas; the view draws it again on its next frame.
      const drawn = async (what) => until(async () => { const h = await cubeHeight(); return h > 20 ? h : 0; }, what);
      const narrow = await drawn("the cube drawn in the narrower view");
      await page.setViewportSize({ width: 1000, height: 700 });
      await until(async () => (await size()).css[0] > after.css[0], "the view to follow the wider window");
      const wide = await drawn("the cube drawn in the wider view");
      expect(narrow > 20 && Math.abs(narrow - wide) <= 3, `the cube's height changed with the width: ${narrow} vs ${wide}`);
    });

    await s.step("a still view draws no frames; a drag draws some, and once it has eased out none again", async () => {
      await show(binaryCube(20));
      const drawn = () => page.getByTestId("stl-view").evaluate((el) => Number(el.dataset.frames));
      // Display frames pass (the page's own frame callbacks count them) while the view is still.
      const displayFrames = (n) => page.evaluate((count) => new Promise((done) => {
        let left = count;
        const tick = () => (--left > 0 ? requestAnimationFrame(tick) : done());
        requestAnimationFrame(tick);
      }), n);
      await displayFrames(5);
      const still = await drawn();
      await displayFrames(30);
      expect(await drawn() === still, `the still view drew ${(await drawn()) - still} frames`);
      const box = await page.getByTestId("stl-view").boundingBox();
      await page.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
      await page.mouse.down();
      await page.mouse.move(box.x + box.width / 2 + 120, box.y + box.height / 2, { steps: 6 });
      await page.mouse.up();
      await until(async () => (await drawn()) > still, "frames for the drag");
      // Damping eases the camera out over some frames, then the drawing stops.
      let settled = await drawn();
      await until(async () => {
        await displayFrames(20);
        const now = await drawn();
        const stopped = now === settled;
        settled = now;
        return stopped;
      }, "the view to come to rest");
      await displayFrames(30);
      expect(await drawn() === settled, "the view kept drawing after it came to rest");
    });

    await s.step("the workers' analysis and mesh equal the ones made on the page's thread", async () => {
      const result = await page.evaluate((b64) => window.bothWays(b64), Buffer.from(binaryCube(20)).toString("base64"));
      expect(result.analysis.where === "worker" && result.mesh.where === "worker", `ran in ${result.analysis.where} and ${result.mesh.where}`);
      expect(JSON.stringify(result.analysis.worker) === JSON.stringify(result.analysis.page), JSON.stringify(result.analysis));
      expect(result.analysis.worker.triangleCount === 12 && result.analysis.worker.volumeCm3 === 8, JSON.stringify(result.analysis.worker));
      expect(JSON.stringify(result.mesh.worker) === JSON.stringify(result.mesh.page), "the worker's mesh differs");
      expect(result.mesh.worker.positions.length === 108 && result.bytesKept > 0, JSON.stringify(result.mesh.worker.size));
    });

    await s.step("taking the file away tears the view down and reports it", async () => {
      await page.evaluate(() => window.showStl(null));
      await page.getByText("No STL file").waitFor();
      expect(await page.locator("canvas").count() === 0, "a surface was left behind");
    });
  } finally {
    await browser.close();
    await server.close();
    s.finish(STEPS);
  }
}

main().catch((e) => {
  console.error(e);
  process.exitCode = 1;
});
