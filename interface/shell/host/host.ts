// The client in use and the calls through it.

import { HostClient } from "./client";
import type { EventHandler, UnlistenFn } from "./client";
import { inDesktopWindow, webkitTransport, webSocketTransport } from "./transport";
import type { WebSocketFactory } from "./transport";

export { HostClient, HostError, CONNECTION_LOST_TEXT, MAX_CALL_BYTES } from "./client";
export type { EventHandler, UnlistenFn, ReconnectOptions } from "./client";
export type { Transport, HostMessage, WebSocketFactory } from "./transport";
export { webSocketTransport, webkitTransport, inDesktopWindow } from "./transport";

let current: HostClient | null = null;

function defaultClient(): HostClient {
  if (inDesktopWindow()) return new HostClient(webkitTransport());
  if (typeof location !== "undefined" && /^https?:$/.test(location.protocol)) {
    const scheme = location.protocol === "https:" ? "wss" : "ws";
    return connectHost(`${scheme}://${location.host}/bridge`);
  }
  throw new Error("no host connection: call connectHost() or setHostClient() first");
}

/** The client in use, made on first use from where the page runs. */
export function hostClient(): HostClient {
  current ??= defaultClient();
  return current;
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

