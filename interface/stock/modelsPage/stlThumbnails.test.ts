import { describe, expect, it } from "vitest";
import { thumbnailCache } from "./stlThumbnails";

describe("thumbnail cache", () => {
  it("reads each mesh once per visit, whatever the searches in between, and keeps a failure as no picture", async () => {
    const reads: string[] = [];
    const cache = thumbnailCache(async (path) => {
      reads.push(path);
      if (path.includes("broken")) throw new Error("unreadable");
      return `data:${path}`;
    });
    for (let search = 0; search < 3; search++) {
      expect(await Promise.all(["stl_models/a.stl", "stl_models/b.stl", "stl_models/broken.stl"].map(cache)))
        .toEqual(["data:stl_models/a.stl", "data:stl_models/b.stl", null]);
    }
    expect(reads).toEqual(["stl_models/a.stl", "stl_models/b.stl", "stl_models/broken.stl"]);
    expect(await thumbnailCache(async () => "x")("stl_models/a.stl")).toBe("x");
  });
});
