// The scene of an STL preview, apart from the renderer so that it can be built
// and checked without a GPU: lights, floor grid, the centred mesh and the camera.
import {
  BufferGeometry, Color, DirectionalLight, GridHelper, HemisphereLight, Mesh, MeshPhongMaterial, PerspectiveCamera,
  Scene, Vector3,
} from "three";
import { STLLoader } from "three/examples/jsm/loaders/STLLoader.js";

export const STL_BACKGROUND = 0x1a1f2e;
export const DEFAULT_STL_COLOR = "#5bc7c2";

export interface StlScene {
  scene: Scene;
  camera: PerspectiveCamera;
  mesh: Mesh | null;
  /** Why the mesh could not be shown; the scene then has lights and grid only. */
  error: Error | null;
  /** Releases the mesh's geometry and material and the grid's. */
  dispose(): void;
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

function addLights(scene: Scene) {
  scene.add(new HemisphereLight(0xffffff, 0x444444, 0.7));
  const key = new DirectionalLight(0xffffff, 0.8);
  key.position.set(1, 1, 1);
  scene.add(key);
  const fill = new DirectionalLight(0xffffff, 0.4);
  fill.position.set(-1, 0.5, -1);
  scene.add(fill);
}

/** Builds the preview's scene for `data`; a mesh that does not parse leaves `error` set. */
export function buildStlScene(data: ArrayBuffer | string, color: string, aspect: number): StlScene {
  const scene = new Scene();
  scene.background = new Color(STL_BACKGROUND);
  const camera = new PerspectiveCamera(45, aspect, 0.1, 5000);
  addLights(scene);
  const grid = new GridHelper(400, 20, 0x444444, 0x2a3142);
  scene.add(grid);

  let mesh: Mesh | null = null;
  let error: Error | null = null;
  try {
    const geometry = parseStl(data);
    geometry.computeVertexNormals();
    geometry.computeBoundingBox();
    const box = geometry.boundingBox!;
    const centre = box.getCenter(new Vector3());
    geometry.translate(-centre.x, -centre.y, -centre.z);
    const material = new MeshPhongMaterial({ color, specular: 0x222222, shininess: 30, flatShading: false });
    mesh = new Mesh(geometry, material);
    // The file's z axis points up.
    mesh.rotation.x = -Math.PI / 2;
    scene.add(mesh);
    const size = box.getSize(new Vector3());
    const d = 1.8 * Math.max(size.x, size.y, size.z);
    camera.position.set(d, 0.7 * d, d);
  } catch (e) {
    error = e instanceof Error ? e : new Error(String(e));
    console.error("STL load error", error);
    camera.position.set(200, 140, 200);
  }
  camera.lookAt(0, 0, 0);

  return {
    scene, camera, mesh, error,
    dispose() {
      if (mesh) {
        mesh.geometry.dispose();
        const materials = Array.isArray(mesh.material) ? mesh.material : [mesh.material];
        for (const m of materials) m.dispose();
      }
      grid.geometry.dispose();
      (Array.isArray(grid.material) ? grid.material : [grid.material]).forEach((m) => m.dispose());
    },
  };
}
