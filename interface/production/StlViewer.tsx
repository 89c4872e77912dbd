// Interactive preview of an STL mesh: one renderer per shown viewer, every GPU
// resource released when it goes away (lists make many). The mesh is parsed in the
// mesh worker, and a frame is drawn only when the view changes (camera, size,
// mesh): a still preview leaves the page's thread and the GPU idle.
import { useEffect, useRef, useState } from "react";
import { useTranslation } from "react-i18next";
import { WebGLRenderer } from "three";
import { OrbitControls } from "three/examples/jsm/controls/OrbitControls.js";
import { frameRequests } from "./frameRequests";
import { loadStlMesh } from "./loadStlMesh";
import { sceneForMesh, DEFAULT_STL_COLOR } from "./stlScene";
import type { StlMesh } from "./stlMesh";
import "./production.css";

export interface StlViewerProps {
  /** The bytes of a binary or ASCII STL file. */
  data?: ArrayBuffer | string | null;
  height?: number;
  color?: string;
  /** Called with the drawing surface once it holds a frame, and with null when it goes away. */
  onCanvasReady?: (canvas: HTMLCanvasElement | null) => void;
  /** The rotate hint under the view (small previews leave it out). */
  hint?: boolean;
  /** Called when the mesh cannot be shown (it does not parse, or no surface could be made). */
  onError?: (error: Error) => void;
}

const FALLBACK_WIDTH = 600;

export default function StlViewer({ data, height = 320, color = DEFAULT_STL_COLOR, onCanvasReady, hint = true, onError }: StlViewerProps) {
  const { t } = useTranslation();
  const container = useRef<HTMLDivElement>(null);
  const [failed, setFailed] = useState(false);
  // The callback may change on every render of the caller; the scene must not.
  const readyRef = useRef(onCanvasReady);
  const errorRef = useRef(onError);
  useEffect(() => {
    readyRef.current = onCanvasReady;
    errorRef.current = onError;
  }, [onCanvasReady, onError]);

  useEffect(() => {
    const host = container.current;
    if (!host || data == null) return;
    let cancelled = false;
    let tearDown: (() => void) | null = null;
    const toError = (e: unknown) => (e instanceof Error ? e : new Error(String(e)));
    const show = (source: StlMesh | Error) => {
      if (!cancelled) tearDown = showMesh(host, source);
    };
    loadStlMesh(data).then(show, (error) => show(toError(error)));

    function showMesh(host: HTMLDivElement, source: StlMesh | Error): (() => void) | null {
      const width = () => host.clientWidth || FALLBACK_WIDTH;
      const built = sceneForMesh(source, color, width() / height);
      setFailed(built.error !== null);
      if (built.error) errorRef.current?.(built.error);
      let renderer: WebGLRenderer;
      try {
        renderer = new WebGLRenderer({ antialias: true, alpha: false, preserveDrawingBuffer: true });
      } catch (error) {
        console.error("STL load error", error);
        built.dispose();
        setFailed(true);
        errorRef.current?.(toError(error));
        return null;
      }
      renderer.setPixelRatio(window.devicePixelRatio || 1);
      renderer.setSize(width(), height);
      const canvas = renderer.domElement;
      host.appendChild(canvas);
      const controls = new OrbitControls(built.camera, canvas);
      controls.target.set(0, 0, 0);
      controls.enableDamping = true;
      controls.dampingFactor = 0.08;
      controls.enableRotate = true;
      controls.enableZoom = true;

      let announced = false;
      const frames = frameRequests(() => {
        // While the controls ease out, each update reports a change, which asks for the next frame.
        controls.update();
        renderer.render(built.scene, built.camera);
        host.dataset.frames = String(frames.drawn());
        if (!announced) {
          announced = true;
          readyRef.current?.(canvas);
        }
      });
      controls.addEventListener("change", frames.request);
      frames.request();

      let lastWidth = width();
      const resize = new ResizeObserver(() => {
        const w = width();
        if (w === lastWidth) return;
        lastWidth = w;
        built.camera.aspect = w / height;
        built.camera.updateProjectionMatrix();
        renderer.setSize(w, height);
        frames.request();
      });
      resize.observe(host);

      return () => {
        frames.dispose();
        resize.disconnect();
        if (announced) readyRef.current?.(null);
        controls.removeEventListener("change", frames.request);
        controls.dispose();
        built.dispose();
        renderer.dispose();
        renderer.forceContextLoss();
        canvas.remove();
        delete host.dataset.frames;
      };
    }

    return () => {
      cancelled = true;
      tearDown?.();
    };
  }, [data, height, color]);

  if (data == null) {
    return (
      <div className="stl-viewer stl-viewer--empty" style={{ height }}>
        <span>{t("models.noStl")}</span>
      </div>
    );
  }
  return (
    <div className="stl-viewer">
      <div ref={container} className="stl-viewer__view" style={{ height }} data-testid="stl-view" />
      {failed && <p className="stl-viewer__error" role="alert">{t("models.stlError")}</p>}
      {hint && <p className="stl-viewer__hint">{t("models.rotateHint")}</p>}
    </div>
  );
}
