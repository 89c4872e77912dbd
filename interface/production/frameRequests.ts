// Frames on request: a still view costs nothing. Any number of requests before the
// next display frame give one drawing; nothing is drawn without a request.
export interface FrameRequests {
  request(): void;
  /** Drawings made so far. */
  drawn(): number;
  dispose(): void;
}

export function frameRequests(
  draw: () => void,
  schedule: (callback: () => void) => number = (cb) => requestAnimationFrame(cb),
  cancel: (handle: number) => void = (h) => cancelAnimationFrame(h),
): FrameRequests {
  let handle: number | null = null;
  let drawn = 0;
  let disposed = false;
  const run = () => {
    handle = null;
    drawn += 1;
    // A request made while drawing (controls still easing out) asks for the next frame.
    draw();
  };
  return {
    request() {
      if (disposed || handle !== null) return;
      handle = schedule(run);
    },
    drawn: () => drawn,
    dispose() {
      disposed = true;
      if (handle !== null) cancel(handle);
      handle = null;
    },
  };
}
