// The scene of an STL preview, apart from the renderer so that it can be built
// and checked without a GPU: lights, floor grid, the centred mesh and the camera.
import {
  BufferAttribute, BufferGeometry, Color, DirectionalLight, GridHelper, HemisphereLight, Mesh, MeshPhongMaterial,
  PerspectiveCamera, Scene,
} from "three";
import { buildStlMesh, type StlMesh } from "./stlMesh";

export { parseStl } from "./stlMesh";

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
  let source: StlMesh | Error;
  try {
    source = buildStlMesh(data);
  } catch (e) {
    source = e instanceof Error ? e : new Error(String(e));
  }
  return sceneForMesh(source, color, aspect);
}

/** The scene for a mesh parsed elsewhere (the mesh worker), or for the error that parsing gave. */
export function sceneForMesh(source: StlMesh | Error, color: string, aspect: number): StlScene {
  const scene = new Scene();
  scene.background = new Color(STL_BACKGROUND);
  const camera = new PerspectiveCamera(45, aspect, 0.1, 5000);
  addLights(scene);
  const grid = new GridHelper(400, 20, 0x444444, 0x2a3142);
  scene.add(grid);

  let mesh: Mesh | null = null;
  let error: Error | null = null;
  if (source instanceof Error) {
    error = source;
    console.error("STL load error", error);
    camera.position.set(200, 140, 200);
  } else {
    const geometry = new BufferGeometry();
    geometry.setAttribute("position", new BufferAttribute(source.positions, 3));
    geometry.setAttribute("normal", new BufferAttribute(source.normals, 3));
    const material = new MeshPhongMaterial({ color, specular: 0x222222, shininess: 30, flatShading: false });
    mesh = new Mesh(geometry, material);
    // The file's z axis points up.
    mesh.rotation.x = -Math.PI / 2;
    scene.add(mesh);
    const d = 1.8 * Math.max(...source.size);
    camera.position.set(d, 0.7 * d, d);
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
