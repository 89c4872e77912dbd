import { describe, expect, it } from "vitest";
import { analyzeStl, computeStlComplexity, roundMeasure, StlFormatError } from "./stlAnalysis";

type V = [number, number, number];
interface F { n: V; v: [V, V, V] }

// Unit-cube quads with corners ordered so (p1-p0)x(p2-p0) points outwards.
const QUADS: { n: V; q: V[] }[] = [
  { n: [0, 0, -1], q: [[0, 0, 0], [0, 1, 0], [1, 1, 0], [1, 0, 0]] },
  { n: [0, 0, 1], q: [[0, 0, 1], [1, 0, 1], [1, 1, 1], [0, 1, 1]] },
  { n: [0, -1, 0], q: [[0, 0, 0], [1, 0, 0], [1, 0, 1], [0, 0, 1]] },
  { n: [0, 1, 0], q: [[0, 1, 0], [0, 1, 1], [1, 1, 1], [1, 1, 0]] },
  { n: [-1, 0, 0], q: [[0, 0, 0], [0, 0, 1], [0, 1, 1], [0, 1, 0]] },
  { n: [1, 0, 0], q: [[1, 0, 0], [1, 1, 0], [1, 1, 1], [1, 0, 1]] },
];

function cube(size = 10, offset: V = [0, 0, 0], reversed = false): F[] {
  const p = (c: V): V => [c[0] * size + offset[0], c[1] * size + offset[1], c[2] * size + offset[2]];
  const out: F[] = [];
  for (const { n, q } of QUADS) {
    for (const t of [[q[0], q[1], q[2]], [q[0], q[2], q[3]]] as [V, V, V][]) {
      const v = t.map(p) as [V, V, V];
      out.push({ n, v: reversed ? [v[0], v[2], v[1]] : v });
    }
  }
  return out;
}

function binary(facets: F[], opts: { header?: string; count?: number; extraBytes?: number } = {}): Uint8Array {
  const records = facets.length * 50;
  const buf = new Uint8Array(84 + records + (opts.extraBytes ?? 0));
  const view = new DataView(buf.buffer);
  new TextEncoder().encodeInto(opts.header ?? "binary test part", buf.subarray(0, 80));
  view.setUint32(80, opts.count ?? facets.length, true);
  facets.forEach((f, i) => {
    const nums = [...f.n, ...f.v[0], ...f.v[1], ...f.v[2]];
    nums.forEach((x, j) => view.setFloat32(84 + i * 50 + j * 4, x, true));
  });
  return buf;
}

function ascii(facets: F[], keyword = (w: string) => w): Uint8Array {
  const k = keyword;
  const lines = [`${k("solid")} cube`];
  for (const f of facets) {
    lines.push(`  ${k("facet")} ${k("normal")} ${f.n.join(" ")}`, `    ${k("outer")} ${k("loop")}`);
    for (const v of f.v) lines.push(`      ${k("vertex")} ${v.join(" ")}`);
    lines.push(`    ${k("endloop")}`, `  ${k("endfacet")}`);
  }
  lines.push(`${k("endsolid")} cube`);
  return new TextEncoder().encode(lines.join("\n"));
}

const ZERO = {
  volumeCm3: 0,
  surfaceAreaCm2: 0,
  boundingBox: { x: 0, y: 0, z: 0, minX: 0, minY: 0, minZ: 0, maxX: 0, maxY: 0, maxZ: 0 },
  triangleCount: 0,
  complexityScore: 0,
  supportRatio: 0,
};

describe("analyzeStl on a closed 10 mm cube", () => {
  // volume 10^3 mm3 = 1 cm3; surface 6 x 100 mm2 = 6 cm2; 2 of 12 facets face down: 0.1666 -> 0.17;
  // complexity: scale 1, density 12, detail 12/5000*50 = 0.12, overhang 0.17*30 = 5.1 -> 5.22 -> 5
  const expected = {
    volumeCm3: 1,
    surfaceAreaCm2: 6,
    boundingBox: { x: 10, y: 10, z: 10, minX: 0, minY: 0, minZ: 0, maxX: 10, maxY: 10, maxZ: 10 },
    triangleCount: 12,
    complexityScore: 5,
    supportRatio: 0.17,
  };
  it.each([
    ["binary", binary(cube())],
    ["binary, header beginning with solid, exact length", binary(cube(), { header: "solid facet vertex" })],
    ["binary, wound the other way", binary(cube(10, [0, 0, 0], true))],
    ["ASCII", ascii(cube())],
    ["ASCII in capitals", ascii(cube(), (w) => w.toUpperCase())],
    ["ASCII in mixed case", ascii(cube(), (w) => w[0].toUpperCase() + w.slice(1))],
    ["ASCII wound the other way", ascii(cube(10, [0, 0, 0], true))],
  ])("%s", (_name, bytes) => {
    expect(analyzeStl(bytes)).toEqual(expected);
  });

  it("accepts an ArrayBuffer and a view into a larger buffer", () => {
    const bytes = binary(cube());
    expect(analyzeStl(bytes.slice().buffer).triangleCount).toBe(12);
    const padded = new Uint8Array(bytes.length + 8);
    padded.set(bytes, 4);
    expect(analyzeStl(padded.subarray(4, 4 + bytes.length)).volumeCm3).toBe(1);
  });
});

describe("analyzeStl on damaged or odd files", () => {
  it.each([
    // 5 whole records then 20 bytes of the sixth: the partial record is dropped
    ["cut in the middle of a record", binary(cube().slice(0, 5), { count: 12, extraBytes: 20 }), 5],
    // the count says 20, only 12 records are there
    ["count larger than the records present", binary(cube(), { count: 20 }), 12],
    // the count says 3, the 12 records are there: only 3 are read
    ["count smaller than the records present", binary(cube(), { count: 3 }), 3],
    // header begins with solid and holds facet/vertex, length mismatched: read as text, nothing matches
    ["mismatched binary with a text-looking header", binary(cube(), { header: "solid facet vertex", count: 99 }), 0],
  ])("%s", (_name, bytes, count) => {
    expect(analyzeStl(bytes).triangleCount).toBe(count);
  });

  it.each([
    ["an empty buffer", new Uint8Array(0)],
    ["a 40-byte buffer of binary data (goes to the text reader)", binary(cube()).subarray(84, 124)],
    ["short text that is not STL", new TextEncoder().encode("hello, this is not a model")],
    ["STL-looking text without a whole facet", new TextEncoder().encode(`solid x\n${"facet normal 0 0 1 vertex 1 2\n".repeat(5)}`)],
  ])("%s gives the all-zero result", (_name, bytes) => {
    expect(analyzeStl(bytes)).toEqual(ZERO);
  });

  it("passes over facets of the wrong shape, comments and solid lines", () => {
    const good = new TextDecoder().decode(ascii(cube().slice(0, 2)));
    const quad =
      "facet normal 0 0 1 outer loop vertex 0 0 0 vertex 1 0 0 vertex 1 1 0 vertex 0 1 0 endloop endfacet";
    const text = `${good}\n# comment\n${quad}\nsolid again\nendsolid again\n`;
    expect(analyzeStl(new TextEncoder().encode(text)).triangleCount).toBe(2);
  });

  it("places negative corners with halves rounded up and positive extents", () => {
    // corners -10.125 -> floor(-1012.5 + 0.5)/100 = -10.12, -0.125 -> -0.12; extent 10
    const r = analyzeStl(ascii(cube(10, [-10.125, -10.125, -10.125])));
    expect(r.boundingBox).toEqual({
      x: 10, y: 10, z: 10, minX: -10.12, minY: -10.12, minZ: -10.12, maxX: -0.12, maxY: -0.12, maxZ: -0.12,
    });
    expect(r.volumeCm3).toBe(1);
  });

  it("never counts a zero normal as an overhang", () => {
    const facets = cube().map((f) => ({ ...f, n: [0, 0, 0] as V }));
    expect(analyzeStl(binary(facets)).supportRatio).toBe(0);
  });

  it("counts only normals strictly below -cos 45 degrees", () => {
    // -0.7 is not steep enough; -0.71 is: 1 of 12 -> 0.0833 -> 0.08
    const facets = cube().map((f) => ({ ...f, n: [0, 0, 0] as V }));
    facets[0].n = [0, 0.7, -0.7];
    facets[1].n = [0, 0.7, -0.71];
    expect(analyzeStl(ascii(facets)).supportRatio).toBe(0.08);
  });
});

describe("analyzeStl refuses numbers it cannot read", () => {
  const text = new TextDecoder().decode(ascii(cube()));
  it.each([
    ["a vertex of 1.2.3", text.replace("vertex 0 0 0", "vertex 1.2.3 0 0")],
    ["a lone minus sign", text.replace("vertex 0 0 0", "vertex - 0 0")],
    ["an exponent without digits", text.replace("normal 0 0 -1", "normal 0 0 e")],
    ["a value too large for a number", text.replace("vertex 0 0 0", "vertex 1e999 0 0")],
  ])("%s", (_name, bad) => {
    expect(() => analyzeStl(new TextEncoder().encode(bad))).toThrow(StlFormatError);
  });

  it.each([
    ["NaN", NaN],
    ["Infinity", Infinity],
  ])("a binary vertex holding %s", (_name, value) => {
    const facets = cube();
    facets[3].v[1] = [value, 0, 0];
    expect(() => analyzeStl(binary(facets))).toThrow(/facet 4/);
  });
});

describe("computeStlComplexity", () => {
  it.each([
    // detail 0.12 + overhang 5.1 = 5.22 -> 5
    [1, 12, 0.17, 5],
    // volume 0: scale 1, density 6000: detail 50, thin wall 20 x 3000/7000 = 8.57 -> 58.57 -> 59
    [0, 6000, 0, 59],
    // scale 8^(2/3) = 4, density 10000: 50 + 30 + 20 = 100
    [8, 40000, 1, 100],
    // scale 1, density 250: detail 2.5 + overhang 15 = 17.5, halves up -> 18
    [1, 250, 0.5, 18],
    // density 3000 exactly: no thin-wall part; detail 30 -> 30
    [1, 3000, 0, 30],
  ])("volume %d, %d facets, support %d -> %d", (volume, facets, support, score) => {
    expect(computeStlComplexity(volume, facets, support)).toBe(score);
  });
});

describe("roundMeasure", () => {
  it.each([
    [0.125, 0.13],
    [-0.125, -0.12],
    [1 / 6, 0.17],
    [10, 10],
  ])("%d -> %d", (x, r) => expect(roundMeasure(x)).toBe(r));
});
