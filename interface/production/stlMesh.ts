// The preview's mesh as plain arrays: parsed, with vertex normals, moved so that
// the centre of its bounding box is the origin. Plain arrays cross to and from
// the mesh worker without a copy, so large files are parsed off the page's thread.
import { BufferGeometry, Vector3 } from "three";
import { STLLoader } from "three/examples/jsm/loaders/STLLoader.js";

export interface StlMesh {
  positions: Float32Array;
  normals: Float32Array;
  /** Extents of the bounding box along x, y and z. */
  size: [number, number, number];
}

/** Parses a binary or ASCII STL; throws on a file that holds no triangles. */
export function parseStl(data: ArrayBuffer | string): BufferGeometry {
  if ((typeof data === "string" ? data.length : data.byteLength) === 0) throw new Error("The STL file is empty");
  let geometry: BufferGeometry;
  try {
    geometry = new STLLoader().parse(data);
  } catch (e) {
    // The loader reads past the end of a short or cut file.
    if (e instanceof RangeError) throw new Error("The STL file is truncated or broken", { cause: e });
    throw e;
  }
  const positions = geometry.getAttribute("position");
  if (!positions || positions.count < 3) {
    geometry.dispose();
    throw new Error("The STL file holds no triangles");
  }
  return geometry;
}

/** The centred mesh of `data`, with vertex normals; throws like `parseStl`. */
export function buildStlMesh(data: ArrayBuffer | string): StlMesh {
  const geometry = parseStl(data);
  geometry.computeVertexNormals();
  geometry.computeBoundingBox();
  const box = geometry.boundingBox!;
  const centre = box.getCenter(new Vector3());
  geometry.translate(-centre.x, -centre.y, -centre.z);
  const size = box.getSize(new Vector3());
  const mesh: StlMesh = {
    positions: geometry.getAttribute("position").array as Float32Array,
    normals: geometry.getAttribute("normal").array as Float32Array,
    size: [size.x, size.y, size.z],
  };
  geometry.dispose();
  return mesh;
}
