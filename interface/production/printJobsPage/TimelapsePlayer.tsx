// Frame-by-frame player of one recording: play, stop, step, speeds, scrub bar,
// full screen and keys. Frames are read a few ahead into object URLs.
import { useEffect, useRef, useState, type MouseEvent } from "react";
import { useTranslation } from "react-i18next";
import { Film, Maximize2, Pause, Play, SkipBack, SkipForward, Square, X } from "lucide-react";
import { formatDateTime } from "../../shell/format";
import {
  formatRecordingSize, frameIntervalMs, loadFrame, nextSpeed, playedFraction, recordingTitle, scrubFrame, stepSpeed,
  type TimelapseFrame, type TimelapseRecording,
} from "../timelapse";

const AHEAD = 4;

export interface TimelapsePlayerProps {
  frames: TimelapseFrame[];
  recording: TimelapseRecording;
  width?: number;
  height?: number;
  fps?: number;
  autoPlay?: boolean;
  onClose(): void;
  /** Reads a frame's picture; the file facility by default. */
  readFrame?: (path: string) => Promise<string | null>;
}

export function TimelapsePlayer({ frames, recording, width = 640, height = 480, fps = 10, autoPlay = false, onClose, readFrame = loadFrame }: TimelapsePlayerProps) {
  const { t, i18n } = useTranslation();
  const [index, setIndex] = useState(0);
  const [playing, setPlaying] = useState(autoPlay && frames.length > 0);
  const [speed, setSpeed] = useState<number>(1);
  const [fullscreen, setFullscreen] = useState(false);
  const [urls, setUrls] = useState<Map<number, string | null>>(new Map());
  const requested = useRef(new Set<number>());
  const total = frames.length;
  const last = Math.max(0, total - 1);

  // Read the shown frame and a few after it, each once; give the URLs back when done.
  useEffect(() => {
    for (let i = index; i <= Math.min(last, index + AHEAD); i++) {
      if (total === 0 || requested.current.has(i)) continue;
      requested.current.add(i);
      void readFrame(frames[i].image_path).then((url) => setUrls((m) => new Map(m).set(i, url)));
    }
  }, [index, frames, last, total, readFrame]);
  useEffect(() => () => {
    setUrls((m) => {
      for (const url of m.values()) if (url) URL.revokeObjectURL(url);
      return m;
    });
  }, []);

  useEffect(() => {
    if (!playing) return;
    if (index >= last) {
      setPlaying(false);
      return;
    }
    const timer = setTimeout(() => setIndex((i) => Math.min(last, i + 1)), frameIntervalMs(fps, speed));
    return () => clearTimeout(timer);
  }, [playing, index, last, fps, speed]);

  const play = () => {
    if (total === 0) return;
    if (playing) setPlaying(false);
    else {
      if (index >= last) setIndex(0);
      setPlaying(true);
    }
  };
  const stop = () => {
    setPlaying(false);
    setIndex(0);
  };
  const step = (by: number) => setIndex((i) => Math.min(last, Math.max(0, i + by)));

  const latest = useRef({ play, step });
  latest.current = { play, step };
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      const target = e.target as HTMLElement | null;
      if (target && ["INPUT", "TEXTAREA", "SELECT"].includes(target.tagName)) return;
      if (e.key === " ") {
        e.preventDefault();
        latest.current.play();
      } else if (e.key === "ArrowLeft") latest.current.step(-1);
      else if (e.key === "ArrowRight") latest.current.step(1);
      else if (e.key === "+" || e.key === "=") setSpeed((s) => stepSpeed(s, 1));
      else if (e.key === "-") setSpeed((s) => stepSpeed(s, -1));
      else if (e.key === "f" || e.key === "F") setFullscreen((f) => !f);
      else if (e.key === "Escape") setFullscreen(false);
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, []);

  const scrub = (e: MouseEvent<HTMLDivElement>) => {
    const box = e.currentTarget.getBoundingClientRect();
    setIndex(scrubFrame((e.clientX - box.left) / (box.width || 1), total));
  };
  const url = urls.get(index);
  const title = recordingTitle(recording.storage_path) ?? t("timelapse.title");
  return (
    <section
      className={`timelapse-player${fullscreen ? " is-fullscreen" : ""}`} aria-label={t("timelapse.playerLabel")}
      style={fullscreen ? undefined : { maxWidth: width }} data-testid="timelapse-player"
    >
      <header className="prod-row">
        <strong translate="no">{title}</strong>
        <button type="button" className="prod-icon-btn" style={{ marginLeft: "auto" }} onClick={onClose} aria-label={t("common.close")} title={t("common.close")}><X size={14} aria-hidden="true" /></button>
      </header>
      <div className="timelapse-picture" style={fullscreen ? undefined : { maxHeight: height }}>
        {total === 0 ? (
          <div className="prod-note"><Film size={32} aria-hidden="true" /> {t("timelapse.noFrames")}</div>
        ) : url ? (
          <img src={url} alt={t("timelapse.canvasLabel", { frame: index + 1, total })} style={fullscreen ? undefined : { maxHeight: height }} />
        ) : (
          <div className="timelapse-blank" role="img" aria-label={t("timelapse.canvasLabel", { frame: index + 1, total })} />
        )}
      </div>
      <div className="prod-row prod-note">
        <span data-testid="timelapse-frame">{index + 1} / {total}</span>
        <span>{formatDateTime(frames[index]?.timestamp ?? recording.started_at, i18n.language)}</span>
        <span>{formatRecordingSize(recording.total_size_bytes)}</span>
      </div>
      <div className="timelapse-scrub" role="slider" tabIndex={-1} aria-label={t("timelapse.scrubLabel")} aria-valuemin={1} aria-valuemax={Math.max(1, total)} aria-valuenow={index + 1} onClick={scrub}>
        <div className="timelapse-scrub-fill" style={{ width: `${playedFraction(index, total) * 100}%` }} data-testid="timelapse-fill" />
      </div>
      <div className="prod-row">
        <button type="button" className="prod-icon-btn" onClick={stop} aria-label={t("timelapse.stop")} title={t("timelapse.stop")}><Square size={14} aria-hidden="true" /></button>
        <button type="button" className="prod-icon-btn" onClick={() => step(-1)} aria-label={t("timelapse.skipBack")} title={t("timelapse.skipBack")}><SkipBack size={14} aria-hidden="true" /></button>
        <button type="button" className="prod-icon-btn" onClick={play} aria-label={t(playing ? "timelapse.pause" : "timelapse.play")} title={t(playing ? "timelapse.pause" : "timelapse.play")}>
          {playing ? <Pause size={14} aria-hidden="true" /> : <Play size={14} aria-hidden="true" />}
        </button>
        <button type="button" className="prod-icon-btn" onClick={() => step(1)} aria-label={t("timelapse.skipForward")} title={t("timelapse.skipForward")}><SkipForward size={14} aria-hidden="true" /></button>
        <button type="button" className="prod-icon-btn" onClick={() => setSpeed(nextSpeed(speed))} aria-label={t("timelapse.speed", { speed })} title={t("timelapse.speed", { speed })}>{speed}x</button>
        <button type="button" className="prod-icon-btn" onClick={() => setFullscreen((f) => !f)} aria-label={t("timelapse.fullscreen")} title={t("timelapse.fullscreen")}><Maximize2 size={14} aria-hidden="true" /></button>
        <span className="prod-note" data-testid="timelapse-meta">{index + 1} / {total} · {speed}x · {fps} fps</span>
      </div>
    </section>
  );
}
