// The in-process bus over which pages and services announce business events.
export interface BusEvent {
  type: string;
  [field: string]: unknown;
}

export type BusHandler = (event: BusEvent) => void;

export class EventBus {
  private readonly handlers = new Map<string, Set<BusHandler>>();

  constructor(private readonly log: (...args: unknown[]) => void = (...a) => console.error(...a)) {}

  /** Registers the handler; the returned function unregisters it. */
  on(type: string, handler: BusHandler): () => void {
    let set = this.handlers.get(type);
    if (!set) {
      set = new Set();
      this.handlers.set(type, set);
    }
    set.add(handler);
    return () => this.off(type, handler);
  }

  off(type: string, handler: BusHandler): void {
    const set = this.handlers.get(type);
    if (!set) return;
    set.delete(handler);
    if (set.size === 0) this.handlers.delete(type);
  }

  /** Calls every handler of the event's type now, in registration order. */
  emit(event: BusEvent): void {
    const set = this.handlers.get(event.type);
    if (!set) return;
    // A copy, so that handlers (un)registering during the emit do not disturb this round.
    for (const handler of [...set]) {
      try {
        handler(event);
      } catch (error) {
        this.log(`EventBus handler error for ${event.type}:`, error);
      }
    }
  }

  clear(): void {
    this.handlers.clear();
  }

  listenerCount(type: string): number {
    return this.handlers.get(type)?.size ?? 0;
  }
}

export const eventBus = new EventBus();
