// The preview's scene without a GPU: binary and ASCII files give the same centred
// mesh with the camera at (d, 0.7 d, d); broken files leave lights and grid only.
import { describe, expect, it, vi } from "vitest";
import { DirectionalLight, GridHelper, HemisphereLight, Mesh, MeshPhongMaterial, Vector3 } from "three";
import { buildStlScene, parseStl } from "./stlScene";
import { asciiStl, binaryStl, boxTriangles } from "./testing/stlFixtures";

const box = boxTriangles([10, 20, 30], [50, 30, 35]); // 40 x 10 x 5, centre (30, 25, 32.5)
const asBuffer = (bytes: Uint8Array) => bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer;
const truncated = asBuffer(binaryStl(box).subarray(0, 84 + 50 * 5 + 7));
const solidHeaderTruncated = asBuffer(binaryStl(box, "solid but binary").subarray(0, 300));

describe("STL scene", () => {
  it.each([
    ["binary", asBuffer(binaryStl(box))],
    ["binary with a header starting with solid", asBuffer(binaryStl(box, "solid binary"))],
    ["ASCII as text", asciiStl(box)],
    ["ASCII as bytes", asBuffer(new TextEncoder().encode(asciiStl(box)))],
  ])("%s: the mesh is centred, turned z-up, and the camera stands at (d, 0.7d, d)", (_, data) => {
    const built = buildStlScene(data, "#5bc7c2", 2);
    expect(built.error).toBeNull();
    const mesh = built.mesh!;
    expect(mesh.geometry.getAttribute("position").count).toBe(36);
    mesh.geometry.computeBoundingBox();
    const centre = mesh.geometry.boundingBox!.getCenter(new Vector3());
    expect(centre.length()).toBeCloseTo(0, 5);
    expect(mesh.rotation.x).toBeCloseTo(-Math.PI / 2);
    const d = 1.8 * 40;
    expect(built.camera.position.toArray()).toEqual([d, 0.7 * d, d].map((v) => expect.closeTo(v, 5)));
    expect([built.camera.fov, built.camera.aspect, built.camera.near, built.camera.far]).toEqual([45, 2, 0.1, 5000]);
    const material = mesh.material as MeshPhongMaterial;
    expect([material.color.getHex(), material.specular.getHex(), material.shininess]).toEqual([0x5bc7c2, 0x222222, 30]);
    built.dispose();
  });

  it.each([
    ["empty", new ArrayBuffer(0), /empty/],
    ["truncated binary", truncated, /truncated/],
    ["truncated binary whose header says solid", solidHeaderTruncated, /no triangles/],
    ["short text that is no STL", "hello world", /truncated/],
    ["ASCII without facets", `solid ${"x".repeat(90)}\nendsolid x\n`, /no triangles/],
  ])("%s: load error, lights and grid, no mesh", (_, data, reason) => {
    const errors = vi.spyOn(console, "error").mockImplementation(() => {});
    const built = buildStlScene(data, "#5bc7c2", 1);
    expect(built.mesh).toBeNull();
    expect(built.error?.message).toMatch(reason);
    expect(errors.mock.calls[0][0]).toBe("STL load error");
    const kinds = built.scene.children.map((c) => c.constructor);
    expect(kinds).toEqual([HemisphereLight, DirectionalLight, DirectionalLight, GridHelper]);
    expect(built.scene.children.some((c) => c instanceof Mesh && !(c instanceof GridHelper))).toBe(false);
    errors.mockRestore();
    built.dispose();
  });

  it("parseStl refuses what holds no triangles and reads the rest", () => {
    expect(parseStl(asciiStl(box.slice(0, 1))).getAttribute("position").count).toBe(3);
    expect(() => parseStl("solid x\nendsolid x")).toThrow(/truncated/);
  });
});
