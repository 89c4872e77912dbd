// What the farm benchmark watches inside the page: every bridge message (its
// size, and which calls are still waiting for their reply), DOM changes in the
// content area, and the frame in which the first rows were drawn.

/** Runs in the page before its scripts: counts the bridge's traffic. */
export function installBridgeCounter() {
  const Native = window.WebSocket;
  // `calls`: each call's start of text, its bytes both ways and its time to the reply (read by FARM_CALLS).
  const probe = { bytes: 0, pending: new Set(), lastReplyAt: 0, lastMutationAt: 0, calls: new Map() };
  window.__farmProbe = probe;
  const idOf = (text) => /"id":(\d+)/.exec(text.slice(0, 64))?.[1];
  window.WebSocket = class CountedWebSocket extends Native {
    constructor(...args) {
      super(...args);
      this.addEventListener("message", (event) => {
        const text = typeof event.data === "string" ? event.data : "";
        probe.bytes += text.length;
        const id = idOf(text);
        if (id !== undefined && !text.startsWith('{"event"')) {
          probe.pending.delete(id);
          probe.lastReplyAt = performance.now();
          const call = probe.calls.get(id);
          if (call) Object.assign(call, { replyBytes: text.length, ms: probe.lastReplyAt - call.at });
        }
      });
    }
    send(data) {
      if (typeof data === "string") {
        probe.bytes += data.length;
        const id = idOf(data);
        if (id !== undefined) {
          probe.pending.add(id);
          probe.calls.set(id, { text: data.slice(0, 160), sentBytes: data.length, replyBytes: 0, at: performance.now(), ms: null });
        }
      }
      super.send(data);
    }
  };
  new MutationObserver(() => (probe.lastMutationAt = performance.now())).observe(document, { subtree: true, childList: true, characterData: true, attributes: true });
}

/**
 * Runs in the page: from `t0` (a performance.now() time), watches every frame
 * until the bridge has no call waiting and nothing changed for `quietMs`.
 * Answers { firstRowsMs, settledMs, bytes, rows } relative to t0: the first rows
 * are the first frame with a data row (table row, card, list entry or the empty
 * state) and no skeleton in the content area; a page without any shows its
 * content at its last change.
 */
export function watchUntilSettled({ t0, bytesAtStart, quietMs, timeoutMs, rowSelector }) {
  const probe = window.__farmProbe;
  return new Promise((resolve) => {
    let firstRowsAt = null;
    const frame = (now) => {
      const content = document.querySelector(".module-content") ?? document.querySelector(".app-main");
      // Until the page that was shown before is gone, its rows are not the new page's.
      const stale = content?.querySelector("[data-farm-before]");
      // Each frame looks for one row only (counting them all took milliseconds a frame on a page of tables, from the page timed).
      if (firstRowsAt === null && content && !stale && !content.querySelector("[aria-busy=true]") && content.querySelector(rowSelector)) firstRowsAt = now;
      const lastActivity = Math.max(probe.lastReplyAt, probe.lastMutationAt, t0);
      const quiet = !stale && probe.pending.size === 0 && now - lastActivity >= quietMs;
      if (quiet || now - t0 > timeoutMs) {
        const settled = lastActivity - t0;
        resolve({
          firstRowsMs: firstRowsAt === null ? settled : firstRowsAt - t0,
          settledMs: settled,
          bytes: probe.bytes - bytesAtStart,
          rows: content && !stale ? content.querySelectorAll(rowSelector).length : 0,
          timedOut: !quiet,
        });
      } else requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  });
}
