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

// Running sums of one pass over the facets, fed twelve numbers at a time so
// that neither reader has to build a list of facets first.
class FacetSums {
  count = 0;
  minX = Infinity;
  minY = Infinity;
  minZ = Infinity;
  maxX = -Infinity;
  maxY = -Infinity;
  maxZ = -Infinity;
  signedVolume = 0;
  area = 0;
  overhangs = 0;

  add(nz: number, ax: number, ay: number, az: number, bx: number, by: number, bz: number, cx: number, cy: number, cz: number): void {
    this.count++;
    let lo = ax < bx ? ax : bx;
    if (cx < lo) lo = cx;
    let hi = ax > bx ? ax : bx;
    if (cx > hi) hi = cx;
    if (lo < this.minX) this.minX = lo;
    if (hi > this.maxX) this.maxX = hi;
    lo = ay < by ? ay : by;
    if (cy < lo) lo = cy;
    hi = ay > by ? ay : by;
    if (cy > hi) hi = cy;
    if (lo < this.minY) this.minY = lo;
    if (hi > this.maxY) this.maxY = hi;
    lo = az < bz ? az : bz;
    if (cz < lo) lo = cz;
    hi = az > bz ? az : bz;
    if (cz > hi) hi = cz;
    if (lo < this.minZ) this.minZ = lo;
    if (hi > this.maxZ) this.maxZ = hi;
    // a . (b x c) / 6: the signed tetrahedron with the origin
    this.signedVolume += (ax * (by * cz - bz * cy) + ay * (bz * cx - bx * cz) + az * (bx * cy - by * cx)) / 6;
    const ux = bx - ax, uy = by - ay, uz = bz - az;
    const wx = cx - ax, wy = cy - ay, wz = cz - az;
    const px = uy * wz - uz * wy;
    const py = uz * wx - ux * wz;
    const pz = ux * wy - uy * wx;
    this.area += Math.sqrt(px * px + py * py + pz * pz) / 2;
    if (nz < OVERHANG_NORMAL_Z) this.overhangs++;
  }
}

const LOWER_CASE_BIT = 0x20;

/** Whether `word` (lower-case ASCII) starts at `at`, compared without regard to case. */
function wordAt(bytes: Uint8Array, at: number, word: string): boolean {
  for (let j = 0; j < word.length; j++) {
    const b = bytes[at + j];
    const w = word.charCodeAt(j);
    if (b !== w && (b | LOWER_CASE_BIT) !== w) return false;
  }
  return true;
}

function containsWord(bytes: Uint8Array, limit: number, word: string): boolean {
  for (let i = 0; i + word.length <= limit; i++) if (wordAt(bytes, i, word)) return true;
  return false;
}

// Byte comparisons stand in for lower-casing the head as Latin-1 text: no
// Latin-1 letter outside ASCII lower-cases to an ASCII one.
function isBinary(bytes: Uint8Array, view: DataView): boolean {
  if (bytes.length < BINARY_DATA_START) return false;
  const count = view.getUint32(HEADER_BYTES, true);
  if (bytes.length === BINARY_DATA_START + count * RECORD_BYTES) return true;
  if (wordAt(bytes, 0, "solid")) {
    const head = Math.min(DETECT_TEXT_BYTES, bytes.length);
    if (containsWord(bytes, head, "facet") && containsWord(bytes, head, "vertex")) return false;
  }
  return true;
}

function notFinite(facetIndex: number): StlFormatError {
  return new StlFormatError(`facet ${facetIndex + 1} holds a value that is not a finite number`);
}

function readBinary(bytes: Uint8Array, view: DataView, sums: FacetSums): void {
  const count = view.getUint32(HEADER_BYTES, true);
  const whole = Math.floor((bytes.length - BINARY_DATA_START) / RECORD_BYTES);
  const records = count < whole ? count : whole;
  for (let i = 0, o = BINARY_DATA_START; i < records; i++, o += RECORD_BYTES) {
    const nx = view.getFloat32(o, true), ny = view.getFloat32(o + 4, true), nz = view.getFloat32(o + 8, true);
    const ax = view.getFloat32(o + 12, true), ay = view.getFloat32(o + 16, true), az = view.getFloat32(o + 20, true);
    const bx = view.getFloat32(o + 24, true), by = view.getFloat32(o + 28, true), bz = view.getFloat32(o + 32, true);
    const cx = view.getFloat32(o + 36, true), cy = view.getFloat32(o + 40, true), cz = view.getFloat32(o + 44, true);
    // x - x is 0 for every finite x and NaN for NaN and the infinities: one check for all twelve
    const probe = nx - nx + ny - ny + nz - nz + ax - ax + ay - ay + az - az + bx - bx + by - by + bz - bz + cx - cx + cy - cy + cz - cz;
    if (probe !== 0) throw notFinite(i);
    sums.add(nz, ax, ay, az, bx, by, bz, cx, cy, cz);
  }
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

function readAscii(bytes: Uint8Array, sums: FacetSums): void {
  const text = new TextDecoder("utf-8").decode(bytes);
  for (const m of text.matchAll(new RegExp(FACET_PATTERN, "gi"))) {
    const i = sums.count;
    // tokens are checked in file order, the normal's x and y included, so the
    // first unreadable one is the one reported
    parseNumber(m[1], i);
    parseNumber(m[2], i);
    const nz = parseNumber(m[3], i);
    const ax = parseNumber(m[4], i), ay = parseNumber(m[5], i), az = parseNumber(m[6], i);
    const bx = parseNumber(m[7], i), by = parseNumber(m[8], i), bz = parseNumber(m[9], i);
    const cx = parseNumber(m[10], i), cy = parseNumber(m[11], i), cz = parseNumber(m[12], i);
    sums.add(nz, ax, ay, az, bx, by, bz, cx, cy, cz);
  }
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
  const sums = new FacetSums();
  if (isBinary(bytes, view)) readBinary(bytes, view, sums);
  else readAscii(bytes, sums);
  if (sums.count === 0) return emptyAnalysis();

  const volumeCm3 = roundMeasure(Math.abs(sums.signedVolume) / 1000);
  const supportRatio = roundMeasure(sums.overhangs / sums.count);
  return {
    volumeCm3,
    surfaceAreaCm2: roundMeasure(sums.area / 100),
    boundingBox: {
      x: roundMeasure(sums.maxX - sums.minX),
      y: roundMeasure(sums.maxY - sums.minY),
      z: roundMeasure(sums.maxZ - sums.minZ),
      minX: roundMeasure(sums.minX),
      minY: roundMeasure(sums.minY),
      minZ: roundMeasure(sums.minZ),
      maxX: roundMeasure(sums.maxX),
      maxY: roundMeasure(sums.maxY),
      maxZ: roundMeasure(sums.maxZ),
    },
    triangleCount: sums.count,
    complexityScore: computeStlComplexity(volumeCm3, sums.count, supportRatio),
    supportRatio,
  };
}
