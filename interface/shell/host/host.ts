// The client in use and the calls through it.

import { HostClient, HostError } from "./client";
import type { EventHandler, UnlistenFn } from "./client";
import { inDesktopWindow, takeStartSocket, webkitTransport, webSocketTransport } from "./transport";
import type { WebSocketFactory } from "./transport";

export { HostClient, HostError, CONNECTION_LOST_TEXT, MAX_CALL_BYTES } from "./client";
export type { EventHandler, UnlistenFn, ReconnectOptions } from "./client";
export type { Transport, HostMessage, WebSocketFactory } from "./transport";
export { webSocketTransport, webkitTransport, inDesktopWindow } from "./transport";

let current: HostClient | null = null;
// The database load the start page sent on the socket the client took over, until it is taken.
let startLoad: Promise<unknown> | undefined;

function defaultClient(): HostClient {
  if (inDesktopWindow()) return new HostClient(webkitTransport());
  if (typeof location !== "undefined" && /^https?:$/.test(location.protocol)) {
    const scheme = location.protocol === "https:" ? "wss" : "ws";
    const url = `${scheme}://${location.host}/bridge`;
    const socket = takeStartSocket();
    const load = window.__quorvaneStartLoad;
    window.__quorvaneStartLoad = undefined;
    // Sent on a socket left behind, the load is nobody's.
    if (socket && load)
      startLoad = load.then((m) => ("err" in m ? Promise.reject(new HostError(m.err)) : "ok" in m ? m.ok : undefined));
    return new HostClient(webSocketTransport(url, undefined, socket), { connect: () => webSocketTransport(url) });
  }
  throw new Error("no host connection: call connectHost() or setHostClient() first");
}

/** The client in use, made on first use from where the page runs. */
export function hostClient(): HostClient {
  current ??= defaultClient();
  return current;
}

/**
 * The answer to the database load the start page sent as it was read, on the socket the client
 * took over; once. Nothing when the page sent none, or sent it on a socket that was not taken.
 */
export function takeStartLoad(): Promise<unknown> | undefined {
  if (typeof window !== "undefined" && window.__quorvaneStartLoad !== undefined) hostClient();
  const load = startLoad;
  startLoad = undefined;
  return load;
}

/** Replaces the client in use (tests, and Node callers of connectHost). */
export function setHostClient(client: HostClient | null): void {
  current = client;
}

/**
 * A client over the headless /bridge at `url` (with `?token=` outside a browser); a
 * connection that drops is opened again (`delaysMs` between the attempts).
 */
export function connectHost(url: string, impl?: WebSocketFactory, delaysMs?: number[]): HostClient {
  return new HostClient(webSocketTransport(url, impl), { connect: () => webSocketTransport(url, impl), delaysMs });
}

export function invoke<T = unknown>(cmd: string, args?: unknown): Promise<T> {
  return hostClient().invoke<T>(cmd, args ?? {});
}

export function listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
  return hostClient().listen(event, handler);
}

/** One host event as an object: its name and its JSON payload. */
export interface HostEvent<T = unknown> {
  event: string;
  payload: T;
}

/** Like `listen`, with each event handed over as {event, payload}. */
export function listenEvent<T = unknown>(event: string, handler: (e: HostEvent<T>) => void): Promise<UnlistenFn> {
  return listen<T>(event, (payload, name) => handler({ event: name, payload }));
}

export function emit(event: string, payload?: unknown): Promise<void> {
  return hostClient().emit(event, payload);
}

