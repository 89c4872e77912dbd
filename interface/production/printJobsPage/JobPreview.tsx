// The 80-pixel preview of a job's model: drawn live only while the row is on
// screen and a slot is free, then kept as a still image and the viewer released.
// A row that leaves the screen before its turn gives up its place; a row whose
// model another row has drawn meanwhile takes that image.
import { useEffect, useRef, useState } from "react";
import { Box } from "lucide-react";
import { LazyStlViewer } from "../LazyStlViewer";
import { createOnceCache, createPreviewSlots } from "../previewSlots";
import { readStoredStl } from "../stl";

const slots = createPreviewSlots();
const readMesh = createOnceCache(readStoredStl);
const stills = new Map<string, string>();
const PREVIEW_HEIGHT = 80;

export function JobPreview({ stlPath, color, label }: { stlPath: string | null; color: string | null; label: string }) {
  const box = useRef<HTMLDivElement>(null);
  const key = `${stlPath}|${color ?? ""}`;
  const [still, setStill] = useState(() => stills.get(key) ?? null);
  const [live, setLive] = useState<{ data: ArrayBuffer; release: () => void } | null>(null);
  const [failed, setFailed] = useState(false);
  const unreadable = useRef(false);

  useEffect(() => {
    if (!stlPath || still || failed || !box.current) return;
    let cancelled = false;
    let waiting: AbortController | null = null;
    let release: (() => void) | null = null;
    const draw = async () => {
      const turn = new AbortController();
      waiting = turn;
      const got = await slots.acquire(turn.signal);
      if (turn.signal.aborted || cancelled) return got();
      waiting = null;
      const drawn = stills.get(key);
      if (drawn) {
        got();
        setStill(drawn);
        return;
      }
      release = got;
      const data = await readMesh(stlPath);
      if (cancelled) return got();
      if (!data) {
        got();
        setFailed(true);
        return;
      }
      setLive({ data, release: got });
    };
    const seen = new IntersectionObserver(([entry]) => {
      if (cancelled || release) return;
      if (entry?.isIntersecting) {
        if (!waiting) void draw();
      } else {
        waiting?.abort();
        waiting = null;
      }
    });
    seen.observe(box.current);
    return () => {
      cancelled = true;
      seen.disconnect();
      waiting?.abort();
      release?.();
    };
  }, [stlPath, still, failed, key]);

  const captured = (canvas: HTMLCanvasElement | null) => {
    if (!canvas || !live || unreadable.current) return;
    const image = canvas.toDataURL("image/png");
    stills.set(key, image);
    setStill(image);
    live.release();
    setLive(null);
  };

  // A mesh that does not parse shows the cube icon, like a missing one.
  const broken = () => {
    unreadable.current = true;
    live?.release();
    setLive(null);
    setFailed(true);
  };

  return (
    <div ref={box} className="job-preview" data-testid="job-preview" data-state={still ? "drawn" : live ? "live" : failed ? "failed" : "waiting"}>
      {still ? <img src={still} alt={label} width={80} height={PREVIEW_HEIGHT} />
        : live ? <LazyStlViewer data={live.data} height={PREVIEW_HEIGHT} color={color || "#5bc7c2"} hint={false} onCanvasReady={captured} onError={broken} />
          : <Box size={28} aria-label={label} className="prod-note" />}
    </div>
  );
}
