import { describe, expect, it, vi } from "vitest";
import { EventBus, type BusEvent } from "./eventBus";

describe("EventBus", () => {
  it("calls handlers in registration order, counting a handler registered twice once", () => {
    const bus = new EventBus();
    const order: string[] = [];
    const a = () => order.push("a");
    bus.on("stock_low", a);
    bus.on("stock_low", () => order.push("b"));
    bus.on("stock_low", a);
    bus.emit({ type: "stock_low", itemId: "x" });
    expect(order).toEqual(["a", "b"]);
    expect(bus.listenerCount("stock_low")).toBe(2);
  });

  it("logs a throwing handler and still runs the rest; the count is unchanged", () => {
    const log = vi.fn();
    const bus = new EventBus(log);
    const after = vi.fn();
    const boom = new Error("boom");
    bus.on("printer_error", () => {
      throw boom;
    });
    bus.on("printer_error", after);
    bus.emit({ type: "printer_error", printerId: "p1", error: "x" });
    expect(after).toHaveBeenCalledTimes(1);
    expect(log).toHaveBeenCalledWith("EventBus handler error for printer_error:", boom);
    expect(bus.listenerCount("printer_error")).toBe(2);
  });

  it("runs a nested emit's handlers before the outer emit returns", () => {
    const bus = new EventBus();
    const seen: string[] = [];
    bus.on("printer_finished", (e: BusEvent) => {
      seen.push(`outer:${e.type}`);
      bus.emit({ type: "jobs_completed" });
      seen.push("outer:after");
    });
    bus.on("jobs_completed", () => seen.push("inner"));
    bus.emit({ type: "printer_finished", printerId: "p", jobFileName: "" });
    seen.push("returned");
    expect(seen).toEqual(["outer:printer_finished", "inner", "outer:after", "returned"]);
  });

  it("unsubscribes, forgets empty types, clears, and ignores events without handlers", () => {
    const bus = new EventBus();
    const h = vi.fn();
    const stop = bus.on("order_paid", h);
    stop();
    expect(bus.listenerCount("order_paid")).toBe(0);
    bus.emit({ type: "order_paid" });
    expect(h).not.toHaveBeenCalled();
    bus.on("a", h);
    bus.on("b", h);
    bus.clear();
    expect([bus.listenerCount("a"), bus.listenerCount("b")]).toEqual([0, 0]);
  });
});
