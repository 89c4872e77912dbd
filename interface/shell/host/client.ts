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

/**
 * Numbers calls, matches replies to them by id (replies may come in any
 * order) and hands events to their handlers.
 */
export class HostClient {
  private nextId = 1;
  private readonly pending = new Map<number, Pending>();
  private readonly handlers = new Map<string, Set<EventHandler>>();
  private closedReason: string | null = null;

  constructor(private readonly transport: Transport) {
    transport.onMessage((m) => this.receive(m));
    transport.onClose((reason) => this.fail(reason));
  }

  /** Calls a core command or a facility operation ("sql|select"); resolves with its value. */
  invoke<T = unknown>(cmd: string, args: unknown = {}): Promise<T> {
    if (this.closedReason !== null) return Promise.reject(new HostError(this.closedReason));
    const id = this.nextId++;
    return new Promise<T>((resolve, reject) => {
      this.pending.set(id, { resolve: resolve as (v: unknown) => void, reject });
      try {
        this.transport.send(JSON.stringify({ id, cmd, args }));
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
    let listenerId: number;
    try {
      listenerId = await this.invoke<number>("event|listen", { event });
    } catch (e) {
      set.delete(h);
      throw e;
    }
    let removed = false;
    return async () => {
      if (removed) return;
      removed = true;
      this.handlers.get(event)?.delete(h);
      if (this.closedReason === null) await this.invoke("event|unlisten", { event, id: listenerId });
    };
  }

  /** Sends an event to every page that listens to it, this one included. */
  emit(event: string, payload?: unknown): Promise<void> {
    return this.invoke<void>("event|emit", { event, payload: payload ?? null });
  }

  close(): void {
    this.transport.close();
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

  private fail(reason: string): void {
    this.closedReason = reason;
    for (const p of this.pending.values()) p.reject(new HostError(reason));
    this.pending.clear();
  }
}
