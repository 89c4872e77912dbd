// STL files for tests and benchmarks: a box as binary or ASCII, and broken forms.
type Vec = [number, number, number];

/** The twelve triangles of an axis-aligned box from `min` to `max`. */
export function boxTriangles(min: Vec, max: Vec): Vec[][] {
  const [x0, y0, z0] = min;
  const [x1, y1, z1] = max;
  const c: Vec[] = [
    [x0, y0, z0], [x1, y0, z0], [x1, y1, z0], [x0, y1, z0],
    [x0, y0, z1], [x1, y0, z1], [x1, y1, z1], [x0, y1, z1],
  ];
  const faces = [[0, 2, 1], [0, 3, 2], [4, 5, 6], [4, 6, 7], [0, 1, 5], [0, 5, 4], [1, 2, 6], [1, 6, 5], [2, 3, 7], [2, 7, 6], [3, 0, 4], [3, 4, 7]];
  return faces.map((f) => f.map((i) => c[i]));
}

export function binaryStl(triangles: Vec[][], header = "quorvane test"): Uint8Array {
  const bytes = new Uint8Array(84 + triangles.length * 50);
  const view = new DataView(bytes.buffer);
  for (let i = 0; i < Math.min(header.length, 80); i++) bytes[i] = header.charCodeAt(i);
  view.setUint32(80, triangles.length, true);
  triangles.forEach((t, n) => {
    const at = 84 + n * 50 + 12; // normal left 0: the viewer computes its own
    t.forEach((v, k) => v.forEach((value, a) => view.setFloat32(at + k * 12 + a * 4, value, true)));
  });
  return bytes;
}

export function asciiStl(triangles: Vec[][]): string {
  const facets = triangles.map((t) =>
    ["facet normal 0 0 0", " outer loop", ...t.map((v) => `  vertex ${v.join(" ")}`), " endloop", "endfacet"].join("\n"),
  );
  return ["solid box", ...facets, "endsolid box", ""].join("\n");
}

/** A binary box of `triangleCount` triangles (repeated faces), for size-bound tests. */
export function binaryStlOfSize(triangleCount: number): Uint8Array {
  const box = boxTriangles([0, 0, 0], [20, 20, 20]);
  return binaryStl(Array.from({ length: triangleCount }, (_, i) => box[i % box.length]));
}
