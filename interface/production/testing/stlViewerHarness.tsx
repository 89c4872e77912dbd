// A document with nothing but the STL viewer, for the browser suite: the suite hands it
// a file's bytes and reads back what the viewer drew and reported.
import { StrictMode, useState } from "react";
import { createRoot } from "react-dom/client";
import { initI18n, loadTexts } from "../../shell/i18n";
import "../../shell/theme/tokens.css";
import StlViewer from "../StlViewer";

declare global {
  interface Window {
    showStl(base64: string | null, height?: number): void;
    viewerEvents: string[];
  }
}

window.viewerEvents = [];
initI18n("en");
// The viewer's texts are the production pages' own, fetched as a page fetches them.
await loadTexts(["production"]);

function Page() {
  const [shown, setShown] = useState<{ data: ArrayBuffer | null; height: number; key: number }>({ data: null, height: 320, key: 0 });
  window.showStl = (base64, height = 320) => {
    const data = base64 === null ? null : Uint8Array.from(atob(base64), (c) => c.charCodeAt(0)).buffer;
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
