// A document with nothing but the STL viewer, for the browser suite: the suite hands it
// a file's bytes and reads back what the viewer drew and reported.
import { StrictMode, useState } from "react";
import { createRoot } from "react-dom/client";
import { initI18n, loadTexts } from "../../shell/i18n";
import "../../shell/theme/tokens.css";
import StlViewer from "../StlViewer";
import { loadStlMesh } from "../loadStlMesh";
import { buildStlMesh } from "../stlMesh";
import { analyzeStlOffThread } from "../../sales/analyzeStlOffThread";
import { analyzeStl } from "../../sales/stlAnalysis";

declare global {
  interface Window {
    showStl(base64: string | null, height?: number): void;
    viewerEvents: string[];
    /** The file's analysis and mesh, worked out in the workers and on this thread, with where each ran. */
    bothWays(base64: string): Promise<unknown>;
  }
}

const bytesOf = (base64: string) => Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)).buffer;
window.bothWays = async (base64) => {
  const data = bytesOf(base64);
  const [offAnalysis, offMesh] = await Promise.all([analyzeStlOffThread(data), loadStlMesh(data)]);
  const here = buildStlMesh(data);
  return {
    analysis: { worker: offAnalysis, page: analyzeStl(data), where: analyzeStlOffThread.where() },
    mesh: {
      worker: { positions: Array.from(offMesh.positions), normals: Array.from(offMesh.normals), size: offMesh.size },
      page: { positions: Array.from(here.positions), normals: Array.from(here.normals), size: here.size },
      where: loadStlMesh.where(),
    },
    // the caller's buffer is copied to the workers, never taken from it
    bytesKept: data.byteLength,
  };
};

window.viewerEvents = [];
initI18n("en");
// The viewer's texts are the production pages' own, fetched as a page fetches them.
await loadTexts(["production"]);

function Page() {
  const [shown, setShown] = useState<{ data: ArrayBuffer | null; height: number; key: number }>({ data: null, height: 320, key: 0 });
  window.showStl = (base64, height = 320) => {
    const data = base64 === null ? null : bytesOf(base64);
    setShown((s) => ({ data, height, key: s.key + 1 }));
  };
  return (
    <StlViewer
      key={shown.key} data={shown.data} height={shown.height}
      onCanvasReady={(c) => window.viewerEvents.push(c ? "ready" : "gone")}
      onError={(e) => window.viewerEvents.push(`error: ${e.message}`)}
    />
  );
}

createRoot(document.getElementById("root")!).render(<StrictMode><Page /></StrictMode>);
