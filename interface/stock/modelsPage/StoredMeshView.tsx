// A stored STL file drawn in the 3D viewer: read when its path (or `revision`, for a
// file stored again under the same path) changes; three.js loads with the first one shown (see LazyStlViewer).
import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { LazyStlViewer } from "../../production/LazyStlViewer";
import { loadStoredStl } from "../../production/stl";
import { FileTooLargeError } from "../../shell/host/fs";

export interface StoredMeshViewProps {
  stlPath: string | null;
  height: number;
  /** Changes when a new file was stored under the same path. */
  revision?: number;
  onCanvasReady?: (canvas: HTMLCanvasElement | null) => void;
}

const megabytes = (bytes: number) => Math.ceil(bytes / (1024 * 1024));

export function StoredMeshView({ stlPath, height, revision = 0, onCanvasReady }: StoredMeshViewProps) {
  const { t } = useTranslation();
  const [data, setData] = useState<ArrayBuffer | null>(null);
  const [failure, setFailure] = useState<{ error: unknown } | null>(null);
  useEffect(() => {
    let current = true;
    setData(null);
    setFailure(null);
    onCanvasReady?.(null);
    if (stlPath) {
      loadStoredStl(stlPath).then((bytes) => { if (current) setData(bytes); }, (error: unknown) => {
        console.error("STL read error", error);
        if (current) setFailure({ error });
      });
    }
    return () => { current = false; };
  }, [stlPath, revision]); // eslint-disable-line react-hooks/exhaustive-deps
  // Decorative: a status here would read as the view's answer before there is one.
  const spinner = <div className="spinner" aria-hidden="true" />;
  const tooLarge = failure?.error instanceof FileTooLargeError ? failure.error : null;
  if (tooLarge) return <p className="muted" role="status">{t("models.stlTooLarge", { size: megabytes(tooLarge.size), limit: megabytes(tooLarge.limit) })}</p>;
  if (!stlPath || failure) return <p className="muted">{t("models.noStl")}</p>;
  return data ? <LazyStlViewer data={data} height={height} onCanvasReady={onCanvasReady} /> : spinner;
}
