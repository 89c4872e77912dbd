import type { HostMessage, Transport } from "./transport";

/** A call the host rejected; `message` is the host's text, unchanged. */
export class HostError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "HostError";
  }

  // Pages show a refusal as the host's own text, whether they read .message or turn it into text.
  override toString(): string {
    return this.message;
  }
}

export type EventHandler<T = unknown> = (payload: T, event: string) => void;
export type UnlistenFn = () => Promise<void>;

interface Pending {
  resolve(value: unknown): void;
  reject(error: Error): void;
}

/** The largest call the host reads: a larger one would end the connection instead of being answered. */
export const MAX_CALL_BYTES = 64 * 1024 * 1024;
/** What every call answers once the connection is gone for good. */
export const CONNECTION_LOST_TEXT = "The connection to Quorvane was lost; reload the page to go on.";

export interface ReconnectOptions {
  /** A new transport to the same host. */
  connect(): Transport;
  /** Waits before each attempt, in milliseconds; after the last one failed the connection is lost. */
  delaysMs?: number[];
}

const DEFAULT_DELAYS_MS = [100, 250, 500, 1000, 2000, 4000];

/** The length of a text in UTF-8 bytes, counted only when it could be near the bound. */
function utf8Length(text: string): number {
  if (text.length * 3 <= MAX_CALL_BYTES) return text.length;
  let n = 0;
  for (let i = 0; i < text.length; i += 1) {
    const c = text.charCodeAt(i);
    if (c < 0x80) n += 1;
    else if (c < 0x800) n += 2;
    else if (c >= 0xd800 && c < 0xdc00) {
      n += 4;
      i += 1;
    } else n += 3;
  }
  return n;
}

interface Listening {
  event: string;
  id: number | null;
}

/**
 * Numbers calls, matches replies to them by id (replies may come in any
 * order) and hands events to their handlers. When the connection drops, the
 * calls in flight fail (the host may or may not have run them), and with
 * `reconnect` a new connection is opened, the page's listeners are registered
 * again and later calls go through it; when that cannot be done, every call
 * says the page must be reloaded, and `onConnectionLost` handlers hear of it.
 */
export class HostClient {
  private nextId = 1;
  private readonly pending = new Map<number, Pending>();
  private readonly handlers = new Map<string, Set<EventHandler>>();
  private readonly listenings = new Set<Listening>();
  private readonly lostHandlers = new Set<(reason: string) => void>();
  private closedReason: string | null = null;
  private transport: Transport;
  private everOpened = false;
  private attempt = 0;
  private retryTimer: ReturnType<typeof setTimeout> | null = null;
  /** Calls made while a new connection is being opened; sent once it is. */
  private waiting: Map<number, string> | null = null;
  /** Whether a connection was open at some time (a transport without an opening step is open from the start). */
  private wasOpen: boolean;
  /** Waiting for the first connection to open or fail. */
  private openWaiters: Array<() => void> = [];

  constructor(transport: Transport, private readonly reconnect?: ReconnectOptions) {
    this.transport = transport;
    this.wasOpen = transport.onOpen === undefined;
    this.attach(transport);
  }

  /**
   * Resolves once the connection is open and the calls made so far are on
   * their way, or once it failed: whoever waits for it never waits forever.
   */
  whenOpen(): Promise<void> {
    if (this.wasOpen || this.closedReason !== null) return Promise.resolve();
    return new Promise((resolve) => this.openWaiters.push(resolve));
  }

  /** Calls a core command or a facility operation ("sql|select"); resolves with its value. */
  invoke<T = unknown>(cmd: string, args: unknown = {}): Promise<T> {
    if (this.closedReason !== null) return Promise.reject(new HostError(this.closedReason));
    const text = JSON.stringify({ id: this.nextId, cmd, args });
    const bytes = utf8Length(text);
    if (bytes > MAX_CALL_BYTES) {
      return Promise.reject(
        new HostError(`${cmd}: the call is ${bytes} bytes; the host takes at most ${MAX_CALL_BYTES} bytes (64 MiB) in one call`),
      );
    }
    const id = this.nextId++;
    return new Promise<T>((resolve, reject) => {
      this.pending.set(id, { resolve: resolve as (v: unknown) => void, reject });
      if (this.waiting) {
        this.waiting.set(id, text);
        return;
      }
      try {
        this.transport.send(text);
      } catch (e) {
        this.pending.delete(id);
        reject(new HostError(e instanceof Error ? e.message : String(e)));
      }
    });
  }

  /** Subscribes to a host event; resolves, once the host has the listener, with the function that removes it. */
  async listen<T = unknown>(event: string, handler: EventHandler<T>): Promise<UnlistenFn> {
    const h = handler as EventHandler;
    let set = this.handlers.get(event);
    if (!set) {
      set = new Set();
      this.handlers.set(event, set);
    }
    set.add(h);
    const listening: Listening = { event, id: null };
    try {
      listening.id = await this.invoke<number>("event|listen", { event });
    } catch (e) {
      set.delete(h);
      throw e;
    }
    this.listenings.add(listening);
    let removed = false;
    return async () => {
      if (removed) return;
      removed = true;
      this.handlers.get(event)?.delete(h);
      this.listenings.delete(listening);
      if (this.closedReason === null && listening.id !== null) await this.invoke("event|unlisten", { event, id: listening.id });
    };
  }

  /** Sends an event to every page that listens to it, this one included. */
  emit(event: string, payload?: unknown): Promise<void> {
    return this.invoke<void>("event|emit", { event, payload: payload ?? null });
  }

  /** Hears once that the connection is gone and could not be opened again. */
  onConnectionLost(handler: (reason: string) => void): () => void {
    this.lostHandlers.add(handler);
    return () => this.lostHandlers.delete(handler);
  }

  close(): void {
    this.stop("bridge connection closed");
    this.transport.close();
  }

  private attach(transport: Transport): void {
    transport.onMessage((m) => {
      if (transport === this.transport) this.receive(m);
    });
    transport.onOpen?.(() => {
      if (transport === this.transport) this.connected();
    });
    transport.onClose((reason) => {
      if (transport === this.transport) this.dropped(reason);
    });
  }

  private connected(): void {
    this.everOpened = true;
    this.wasOpen = true;
    this.attempt = 0;
    this.releaseOpenWaiters();
    const queued = this.waiting;
    this.waiting = null;
    if (queued === null) return;
    for (const text of queued.values()) this.transport.send(text);
    // The host forgot this page's listeners with the old connection.
    for (const listening of this.listenings) {
      listening.id = null;
      this.invoke<number>("event|listen", { event: listening.event }).then(
        (id) => (listening.id = id),
        (e: unknown) => console.error(`[host] listening to ${listening.event} again failed:`, e),
      );
    }
  }

  private dropped(reason: string): void {
    if (this.closedReason !== null) return;
    this.rejectPending(reason);
    // A connection that never opened is not retried: the address or the token is wrong.
    const delays = this.reconnect?.delaysMs ?? DEFAULT_DELAYS_MS;
    if (!this.reconnect || !this.everOpened || this.attempt >= delays.length) {
      this.lost(this.reconnect && this.everOpened ? CONNECTION_LOST_TEXT : reason);
      return;
    }
    this.waiting ??= new Map();
    const delay = delays[this.attempt++];
    this.retryTimer = setTimeout(() => {
      this.retryTimer = null;
      if (this.closedReason === null) this.opening();
    }, delay);
  }

  private opening(): void {
    let next: Transport;
    try {
      next = this.reconnect!.connect();
    } catch (e) {
      this.dropped(e instanceof Error ? e.message : String(e));
      return;
    }
    this.transport = next;
    this.attach(next);
  }

  private lost(reason: string): void {
    this.stop(reason);
    for (const h of [...this.lostHandlers]) {
      try {
        h(reason);
      } catch (e) {
        console.error("[host] connection-lost handler failed:", e);
      }
    }
  }

  private stop(reason: string): void {
    if (this.retryTimer !== null) clearTimeout(this.retryTimer);
    this.retryTimer = null;
    this.closedReason ??= reason;
    this.waiting = null;
    this.rejectPending(this.closedReason);
    this.releaseOpenWaiters();
  }

  private releaseOpenWaiters(): void {
    for (const resolve of this.openWaiters.splice(0)) resolve();
  }

  /** Fails the calls that were sent; those still waiting for a connection keep waiting. */
  private rejectPending(reason: string): void {
    for (const [id, p] of this.pending) {
      if (this.waiting?.has(id)) continue;
      p.reject(new HostError(reason));
      this.pending.delete(id);
    }
  }

  private receive(message: HostMessage): void {
    if ("event" in message) {
      for (const h of [...(this.handlers.get(message.event) ?? [])]) {
        try {
          h(message.payload, message.event);
        } catch (e) {
          console.error("[host] event handler failed:", e);
        }
      }
      return;
    }
    const p = typeof message.id === "number" ? this.pending.get(message.id) : undefined;
    if (!p) {
      if ("err" in message) console.error("[host] refused a message:", message.err);
      return;
    }
    this.pending.delete(message.id as number);
    if ("err" in message) p.reject(new HostError(message.err));
    else p.resolve(message.ok);
  }
}
