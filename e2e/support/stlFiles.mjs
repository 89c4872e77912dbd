// STL files written by the tests themselves: a binary cube, and files of a chosen size.
import { closeSync, ftruncateSync, openSync, writeFileSync } from "node:fs";

/** A binary STL cube of `size` millimetres (12 triangles), standing on the origin. */
export function binaryCube(size = 20) {
  const s = size;
  const v = [[0, 0, 0], [s, 0, 0], [s, s, 0], [0, s, 0], [0, 0, s], [s, 0, s], [s, s, s], [0, s, s]];
  const faces = [[0, 2, 1], [0, 3, 2], [4, 5, 6], [4, 6, 7], [0, 1, 5], [0, 5, 4], [1, 2, 6], [1, 6, 5], [2, 3, 7], [2, 7, 6], [3, 0, 4], [3, 4, 7]];
  const buffer = Buffer.alloc(84 + faces.length * 50);
  buffer.writeUInt32LE(faces.length, 80);
  faces.forEach((f, i) => {
    const at = 84 + i * 50 + 12;
    f.forEach((corner, k) => v[corner].forEach((c, axis) => buffer.writeFloatLE(c, at + k * 12 + axis * 4)));
  });
  return buffer;
}

/** A binary STL of `triangles` small triangles spread over a grid (about 50 bytes each). */
export function binaryGrid(triangles) {
  const buffer = Buffer.alloc(84 + triangles * 50);
  buffer.writeUInt32LE(triangles, 80);
  const side = Math.ceil(Math.sqrt(triangles));
  for (let i = 0; i < triangles; i++) {
    const x = (i % side) * 0.5;
    const y = Math.floor(i / side) * 0.5;
    const at = 84 + i * 50 + 12;
    const corners = [[x, y, 0], [x + 0.4, y, 0], [x, y + 0.4, (i % 7) * 0.1]];
    corners.forEach((c, k) => c.forEach((value, axis) => buffer.writeFloatLE(value, at + k * 12 + axis * 4)));
  }
  return buffer;
}

/** A file of exactly `bytes` bytes (sparse: nothing is written but its length). */
export function fileOfSize(path, bytes) {
  writeFileSync(path, "");
  const fd = openSync(path, "r+");
  try {
    ftruncateSync(fd, bytes);
  } finally {
    closeSync(fd);
  }
}

/** The same cube as ASCII STL text. */
export function asciiCube(size = 20) {
  const s = size;
  const v = [[0, 0, 0], [s, 0, 0], [s, s, 0], [0, s, 0], [0, 0, s], [s, 0, s], [s, s, s], [0, s, s]];
  const faces = [[0, 2, 1], [0, 3, 2], [4, 5, 6], [4, 6, 7], [0, 1, 5], [0, 5, 4], [1, 2, 6], [1, 6, 5], [2, 3, 7], [2, 7, 6], [3, 0, 4], [3, 4, 7]];
  const facets = faces.map((f) => `facet normal 0 0 0\n outer loop\n${f.map((i) => `  vertex ${v[i].join(" ")}`).join("\n")}\n endloop\nendfacet`);
  return `solid cube\n${facets.join("\n")}\nendsolid cube\n`;
}

/** A binary cube cut short in its fifth triangle: the count promises more than the file holds. */
export function truncatedBinary() {
  return binaryCube(20).subarray(0, 84 + 50 * 4 + 17);
}
