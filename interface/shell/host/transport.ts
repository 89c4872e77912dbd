// The two ways a page reaches the host. Only this folder touches them.

/** A message from the host: a reply ({id, ok} | {id, err}) or an event ({event, payload}). */
export type HostMessage =
  | { id: number | string | null; ok: unknown }
  | { id: number | string | null; err: string }
  | { event: string; payload: unknown };

export interface Transport {
  /** Sends one call, as JSON text. Calls made before the transport is open are queued. */
  send(text: string): void;
  onMessage(handler: (message: HostMessage) => void): void;
  /** Called once the connection is open (transports that are open from the start need not call it). */
  onOpen?(handler: () => void): void;
  /** Called once when the connection is gone; pending calls fail then. */
  onClose(handler: (reason: string) => void): void;
  close(): void;
}

interface WebkitHost {
  send(text: string): void;
  onMessage(fn: (message: HostMessage) => void): void;
}

declare global {
  interface Window {
    __quorvaneHost?: WebkitHost;
    webkit?: { messageHandlers?: Record<string, { postMessage(message: unknown): void } | undefined> };
  }
}

/** True inside the desktop window, whose web view has the host's message handler. */
export function inDesktopWindow(): boolean {
  return typeof window !== "undefined" && window.__quorvaneHost !== undefined &&
    window.webkit?.messageHandlers?.quorvane !== undefined;
}

/** The desktop window's script message handler; replies come back as evaluated script. */
export function webkitTransport(): Transport {
  const host = window.__quorvaneHost;
  if (!host) throw new Error("not inside the Quorvane window");
  return {
    send: (text) => host.send(text),
    onMessage: (handler) => host.onMessage(handler),
    onClose: () => {},
    close: () => {},
  };
}

/** The WebSocket interface both the browser's WebSocket and the `ws` package offer. */
export interface WebSocketLike {
  readonly readyState: number;
  send(data: string): void;
  close(): void;
  addEventListener(type: "open" | "close" | "error", listener: () => void): void;
  addEventListener(type: "message", listener: (event: { data: unknown }) => void): void;
}
export type WebSocketFactory = new (url: string) => WebSocketLike;

const OPEN = 1;

/**
 * The headless mode's /bridge WebSocket. In a browser the cookie carries the
 * token; a Node client puts `?token=` in the URL and passes the `ws` package's
 * WebSocket as `impl`.
 */
export function webSocketTransport(url: string, impl?: WebSocketFactory): Transport {
  const Ctor = impl ?? (globalThis as unknown as { WebSocket?: WebSocketFactory }).WebSocket;
  if (!Ctor) throw new Error("no WebSocket implementation available");
  const socket = new Ctor(url);
  const queued: string[] = [];
  const messageHandlers: Array<(m: HostMessage) => void> = [];
  const openHandlers: Array<() => void> = [];
  const closeHandlers: Array<(reason: string) => void> = [];
  let closed = false;

  const finish = (reason: string) => {
    if (closed) return;
    closed = true;
    queued.length = 0;
    for (const h of closeHandlers) h(reason);
  };

  socket.addEventListener("open", () => {
    for (const text of queued.splice(0)) socket.send(text);
    for (const h of openHandlers) h();
  });
  socket.addEventListener("message", (event) => {
    const data = typeof event.data === "string" ? event.data : String(event.data);
    let message: HostMessage;
    try {
      message = JSON.parse(data) as HostMessage;
    } catch {
      console.error("[host] message from the host is not JSON");
      return;
    }
    for (const h of messageHandlers) h(message);
  });
  socket.addEventListener("close", () => finish("bridge connection closed"));
  socket.addEventListener("error", () => finish("bridge connection failed"));

  return {
    send(text) {
      if (closed) throw new Error("bridge connection closed");
      if (socket.readyState === OPEN) socket.send(text);
      else queued.push(text);
    },
    onMessage: (handler) => void messageHandlers.push(handler),
    onOpen: (handler) => void openHandlers.push(handler),
    onClose: (handler) => void closeHandlers.push(handler),
    close() {
      socket.close();
      finish("bridge connection closed");
    },
  };
}
