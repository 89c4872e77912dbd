// Four fixed views of an STL model rendered off screen into PNG images for a
// quote. Each view has a fresh renderer that is released (context included)
// before the next one starts, so at most one GPU context is held at a time.
import {
  Color, DirectionalLight, HemisphereLight, Mesh, MeshPhongMaterial, PerspectiveCamera, Scene, Vector3, WebGLRenderer,
} from "three";
import { parseStl } from "../production/stlScene";
import type { QuoteSnapshotInput } from "../finance/quotes";

export type Perspective = QuoteSnapshotInput["perspective"];
export const SNAPSHOT_PERSPECTIVES: readonly Perspective[] = ["isometric", "front", "side", "top"];
export const SNAPSHOT_WIDTH = 1024;
export const SNAPSHOT_HEIGHT = 768;
export const SNAPSHOT_COLOR = 0x5bc7c2;

/** Where the camera stands for a view, d being 1.8 × the model's largest extent. */
export function snapshotCameraPosition(perspective: Perspective, largestExtent: number): [number, number, number] {
  const d = 1.8 * largestExtent;
  switch (perspective) {
    case "isometric":
      return [d, 0.7 * d, d];
    case "front":
      return [0, 0, d];
    case "side":
      return [d, 0, 0];
    case "top":
      return [0, d, 0];
  }
}

export async function renderQuoteSnapshot(bytes: ArrayBuffer, perspective: Perspective): Promise<QuoteSnapshotInput> {
  const geometry = parseStl(bytes);
  const material = new MeshPhongMaterial({ color: SNAPSHOT_COLOR, specular: 0x222222, shininess: 30, flatShading: false });
  let renderer: WebGLRenderer | null = null;
  try {
    geometry.computeVertexNormals();
    geometry.computeBoundingBox();
    const box = geometry.boundingBox!;
    const centre = box.getCenter(new Vector3());
    const size = box.getSize(new Vector3());
    geometry.translate(-centre.x, -centre.y, -centre.z);
    const mesh = new Mesh(geometry, material);
    // a model whose up axis is Z stands upright
    mesh.rotation.x = -Math.PI / 2;

    const scene = new Scene();
    scene.background = new Color(0xffffff);
    scene.add(new HemisphereLight(0xffffff, 0x444444, 0.7));
    const key = new DirectionalLight(0xffffff, 0.8);
    key.position.set(1, 1, 1);
    const fill = new DirectionalLight(0xffffff, 0.4);
    fill.position.set(-1, 0.5, -1);
    scene.add(key, fill, mesh);

    const camera = new PerspectiveCamera(45, SNAPSHOT_WIDTH / SNAPSHOT_HEIGHT, 0.1, 5000);
    camera.position.set(...snapshotCameraPosition(perspective, Math.max(size.x, size.y, size.z)));
    camera.lookAt(0, 0, 0);

    const canvas = document.createElement("canvas");
    canvas.width = SNAPSHOT_WIDTH;
    canvas.height = SNAPSHOT_HEIGHT;
    renderer = new WebGLRenderer({ canvas, antialias: true, preserveDrawingBuffer: true });
    renderer.setPixelRatio(1);
    renderer.setSize(SNAPSHOT_WIDTH, SNAPSHOT_HEIGHT, false);
    renderer.render(scene, camera);
    const imageData = canvas.toDataURL("image/png");
    if (!imageData.startsWith("data:image/png;base64,")) throw new Error("the view could not be read as a PNG image");
    return { perspective, image_data: imageData, width: SNAPSHOT_WIDTH, height: SNAPSHOT_HEIGHT };
  } finally {
    geometry.dispose();
    material.dispose();
    if (renderer) {
      renderer.dispose();
      renderer.forceContextLoss();
    }
  }
}

/** The four views in the order isometric, front, side, top, one after the other. */
export async function renderQuoteSnapshots(bytes: ArrayBuffer): Promise<QuoteSnapshotInput[]> {
  const views: QuoteSnapshotInput[] = [];
  for (const perspective of SNAPSHOT_PERSPECTIVES) views.push(await renderQuoteSnapshot(bytes, perspective));
  return views;
}
