// Thumbnails of stored meshes for the grid: each file is read and drawn once
// per visit of the page, through one shared off-screen renderer.
import { WebGLRenderer } from "three";
import { buildStlScene, DEFAULT_STL_COLOR } from "../../production/stlScene";
import { readStoredStl } from "../../production/stl";

const SIZE = 240;
let renderer: WebGLRenderer | null | undefined;

function sharedRenderer(): WebGLRenderer | null {
  if (renderer === undefined) {
    try {
      renderer = new WebGLRenderer({ antialias: true, preserveDrawingBuffer: true });
      renderer.setSize(SIZE, SIZE);
    } catch {
      renderer = null;
    }
  }
  return renderer;
}

/** The mesh drawn as a PNG data address, or null when it cannot be read or drawn. */
export async function stlThumbnail(relativePath: string): Promise<string | null> {
  const data = await readStoredStl(relativePath);
  const gl = data ? sharedRenderer() : null;
  if (!data || !gl) return null;
  const built = buildStlScene(data, DEFAULT_STL_COLOR, 1);
  try {
    if (built.error) return null;
    gl.render(built.scene, built.camera);
    return gl.domElement.toDataURL("image/png");
  } finally {
    built.dispose();
  }
}

export { thumbnailCache } from "./thumbnailCache";
