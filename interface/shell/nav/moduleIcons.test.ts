// The launcher's images are files of the web content: every name the catalog
// uses must be there, as a square PNG, or a tile falls back to its line icon.
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { moduleIconAssets } from "./moduleCatalog";

const folder = join(__dirname, "..", "..", "public", "module-icons");
const PNG_SIGNATURE = "89504e470d0a1a0a";

function pngSize(file: string): { width: number; height: number } {
  const bytes = readFileSync(join(folder, file));
  expect(bytes.subarray(0, 8).toString("hex")).toBe(PNG_SIGNATURE);
  expect(bytes.subarray(12, 16).toString("ascii")).toBe("IHDR");
  return { width: bytes.readUInt32BE(16), height: bytes.readUInt32BE(20) };
}

describe("module images", () => {
  it.each(Object.entries(moduleIconAssets))("%s is the square PNG %s", (_name, file) => {
    const { width, height } = pngSize(file);
    expect(width).toBeGreaterThanOrEqual(84); // the largest tile draws it at 84 px
    expect(height).toBe(width);
  });

  it("the folder holds the 23 catalog images and the unused alerts image, nothing else", () => {
    const expected = [...Object.values(moduleIconAssets), "24_notifications_alerts.png"].sort();
    expect(readdirSync(folder).sort()).toEqual(expected);
  });
});
