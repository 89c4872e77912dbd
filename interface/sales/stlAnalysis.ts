// Geometry of an STL file (millimetres) for instant quoting: volume, surface,
// bounding box, facet count, complexity and the share of steep overhangs.

export interface StlBoundingBox {
  x: number;
  y: number;
  z: number;
  minX: number;
  minY: number;
  minZ: number;
  maxX: number;
  maxY: number;
  maxZ: number;
}

export interface StlAnalysis {
  volumeCm3: number;
  surfaceAreaCm2: number;
  boundingBox: StlBoundingBox;
  triangleCount: number;
  complexityScore: number;
  supportRatio: number;
}

type Vec3 = [number, number, number];

interface Facet {
  normal: Vec3;
  a: Vec3;
  b: Vec3;
  c: Vec3;
}

// A file holding a number that cannot be read: the whole file is refused so
// that no price is ever computed from NaN or Infinity.
export class StlFormatError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "StlFormatError";
  }
}

const HEADER_BYTES = 80;
const BINARY_DATA_START = 84;
const RECORD_BYTES = 50;
const DETECT_TEXT_BYTES = 1000;
const OVERHANG_NORMAL_Z = -Math.cos(Math.PI / 4);

/** Two decimals, halves up (also for negatives: -0.125 -> -0.12). */
export function roundMeasure(x: number): number {
  return Math.floor(x * 100 + 0.5) / 100;
}

function latin1Lower(bytes: Uint8Array, length: number): string {
  let s = "";
  const n = Math.min(length, bytes.length);
  for (let i = 0; i < n; i++) s += String.fromCharCode(bytes[i]);
  return s.toLowerCase();
}

function isBinary(bytes: Uint8Array, view: DataView): boolean {
  if (bytes.length < BINARY_DATA_START) return false;
  const count = view.getUint32(HEADER_BYTES, true);
  if (bytes.length === BINARY_DATA_START + count * RECORD_BYTES) return true;
  if (latin1Lower(bytes, HEADER_BYTES).startsWith("solid")) {
    const head = latin1Lower(bytes, DETECT_TEXT_BYTES);
    if (head.includes("facet") && head.includes("vertex")) return false;
  }
  return true;
}

function readBinary(bytes: Uint8Array, view: DataView): Facet[] {
  const count = view.getUint32(HEADER_BYTES, true);
  const facets: Facet[] = [];
  const vec = (at: number, index: number): Vec3 => {
    const x = view.getFloat32(at, true);
    const y = view.getFloat32(at + 4, true);
    const z = view.getFloat32(at + 8, true);
    if (!Number.isFinite(x) || !Number.isFinite(y) || !Number.isFinite(z)) {
      throw new StlFormatError(`facet ${index + 1} holds a value that is not a finite number`);
    }
    return [x, y, z];
  };
  for (let offset = BINARY_DATA_START; facets.length < count && offset + RECORD_BYTES <= bytes.length; offset += RECORD_BYTES) {
    const i = facets.length;
    facets.push({ normal: vec(offset, i), a: vec(offset + 12, i), b: vec(offset + 24, i), c: vec(offset + 36, i) });
  }
  return facets;
}

const NUM = "([0-9.eE+\\-]+)";
const TRIPLE = `${NUM}\\s+${NUM}\\s+${NUM}`;
const FACET_PATTERN =
  `(?<!\\S)facet\\s+normal\\s+${TRIPLE}\\s+outer\\s+loop` +
  `\\s+vertex\\s+${TRIPLE}\\s+vertex\\s+${TRIPLE}\\s+vertex\\s+${TRIPLE}` +
  `\\s+endloop\\s+endfacet(?!\\S)`;
const STRICT_NUMBER = /^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$/;

function parseNumber(token: string, facetIndex: number): number {
  const value = STRICT_NUMBER.test(token) ? Number(token) : NaN;
  if (!Number.isFinite(value)) {
    throw new StlFormatError(`facet ${facetIndex + 1}: "${token}" is not a number`);
  }
  return value;
}

function readAscii(bytes: Uint8Array): Facet[] {
  const text = new TextDecoder("utf-8").decode(bytes);
  const facets: Facet[] = [];
  for (const m of text.matchAll(new RegExp(FACET_PATTERN, "gi"))) {
    const n = m.slice(1, 13).map((t) => parseNumber(t, facets.length));
    facets.push({
      normal: [n[0], n[1], n[2]],
      a: [n[3], n[4], n[5]],
      b: [n[6], n[7], n[8]],
      c: [n[9], n[10], n[11]],
    });
  }
  return facets;
}

/** Complexity 0..100 from the rounded volume, the facet count and the rounded support ratio. */
export function computeStlComplexity(volumeCm3: number, facetCount: number, supportRatio: number): number {
  const scale = volumeCm3 > 0 ? Math.pow(volumeCm3, 2 / 3) : 1;
  const density = facetCount / scale;
  const detail = Math.min(50, (density / 5000) * 50);
  const overhang = supportRatio * 30;
  const thinWall = density > 3000 ? 20 * Math.min(1, (density - 3000) / 7000) : 0;
  const sum = Math.min(100, Math.max(0, detail + overhang + thinWall));
  return Math.floor(sum + 0.5);
}

function emptyAnalysis(): StlAnalysis {
  return {
    volumeCm3: 0,
    surfaceAreaCm2: 0,
    boundingBox: { x: 0, y: 0, z: 0, minX: 0, minY: 0, minZ: 0, maxX: 0, maxY: 0, maxZ: 0 },
    triangleCount: 0,
    complexityScore: 0,
    supportRatio: 0,
  };
}

/** Reads a whole STL file, binary or ASCII; throws StlFormatError on a number that cannot be read. */
export function analyzeStl(buffer: ArrayBuffer | Uint8Array): StlAnalysis {
  const bytes = buffer instanceof Uint8Array ? buffer : new Uint8Array(buffer);
  const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const facets = isBinary(bytes, view) ? readBinary(bytes, view) : readAscii(bytes);
  if (facets.length === 0) return emptyAnalysis();

  const min: Vec3 = [Infinity, Infinity, Infinity];
  const max: Vec3 = [-Infinity, -Infinity, -Infinity];
  let signedVolume = 0;
  let area = 0;
  let overhangs = 0;
  for (const { normal, a, b, c } of facets) {
    for (let i = 0; i < 3; i++) {
      const lo = Math.min(a[i], b[i], c[i]);
      const hi = Math.max(a[i], b[i], c[i]);
      if (lo < min[i]) min[i] = lo;
      if (hi > max[i]) max[i] = hi;
    }
    // a . (b x c) / 6: the signed tetrahedron with the origin
    signedVolume +=
      (a[0] * (b[1] * c[2] - b[2] * c[1]) + a[1] * (b[2] * c[0] - b[0] * c[2]) + a[2] * (b[0] * c[1] - b[1] * c[0])) / 6;
    const ux = b[0] - a[0], uy = b[1] - a[1], uz = b[2] - a[2];
    const wx = c[0] - a[0], wy = c[1] - a[1], wz = c[2] - a[2];
    const cx = uy * wz - uz * wy;
    const cy = uz * wx - ux * wz;
    const cz = ux * wy - uy * wx;
    area += Math.sqrt(cx * cx + cy * cy + cz * cz) / 2;
    if (normal[2] < OVERHANG_NORMAL_Z) overhangs++;
  }

  const volumeCm3 = roundMeasure(Math.abs(signedVolume) / 1000);
  const supportRatio = roundMeasure(overhangs / facets.length);
  return {
    volumeCm3,
    surfaceAreaCm2: roundMeasure(area / 100),
    boundingBox: {
      x: roundMeasure(max[0] - min[0]),
      y: roundMeasure(max[1] - min[1]),
      z: roundMeasure(max[2] - min[2]),
      minX: roundMeasure(min[0]),
      minY: roundMeasure(min[1]),
      minZ: roundMeasure(min[2]),
      maxX: roundMeasure(max[0]),
      maxY: roundMeasure(max[1]),
      maxZ: roundMeasure(max[2]),
    },
    triangleCount: facets.length,
    complexityScore: computeStlComplexity(volumeCm3, facets.length, supportRatio),
    supportRatio,
  };
}
