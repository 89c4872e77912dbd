// One Allegro device sign-in attempt: a poll every max(interval, 10) seconds
// and one expiry timer, both ended together; answers that arrive after the
// attempt ended are dropped.
import type { AllegroDeviceCode, AllegroTokens } from "../allegroClient";

export type DeviceOutcome =
  | { kind: "connected"; tokens: AllegroTokens }
  | { kind: "expired"; byTimer: boolean }
  | { kind: "failed"; text: string };

export interface DeviceTimers {
  setInterval(fn: () => void, ms: number): unknown;
  clearInterval(handle: unknown): void;
  setTimeout(fn: () => void, ms: number): unknown;
  clearTimeout(handle: unknown): void;
}

const realTimers: DeviceTimers = {
  setInterval: (fn, ms) => setInterval(fn, ms),
  clearInterval: (h) => clearInterval(h as ReturnType<typeof setInterval>),
  setTimeout: (fn, ms) => setTimeout(fn, ms),
  clearTimeout: (h) => clearTimeout(h as ReturnType<typeof setTimeout>),
};

export const pollIntervalMs = (device: Pick<AllegroDeviceCode, "interval">) => Math.max(device.interval || 5, 10) * 1000;

export class AllegroDeviceAttempt {
  private poller: unknown = null;
  private expiry: unknown = null;
  private live = false;

  constructor(
    private readonly device: AllegroDeviceCode,
    private readonly poll: (deviceCode: string) => Promise<AllegroTokens | string>,
    private readonly onEnd: (outcome: DeviceOutcome) => void,
    private readonly timers: DeviceTimers = realTimers,
  ) {}

  get waiting(): boolean {
    return this.live;
  }

  start(): void {
    this.live = true;
    // Ticks do not wait for the previous poll: Allegro answers pending quickly.
    this.poller = this.timers.setInterval(() => void this.tick(), pollIntervalMs(this.device));
    const lifetime = Number(this.device.expires_in);
    if (Number.isFinite(lifetime) && lifetime > 0) {
      this.expiry = this.timers.setTimeout(() => this.end({ kind: "expired", byTimer: true }), lifetime * 1000);
    }
  }

  /** Ends the attempt without an outcome (cancel, a new attempt, leaving the page). */
  stop(): void {
    this.live = false;
    if (this.poller !== null) this.timers.clearInterval(this.poller);
    if (this.expiry !== null) this.timers.clearTimeout(this.expiry);
    this.poller = this.expiry = null;
  }

  private end(outcome: DeviceOutcome): void {
    if (!this.live) return;
    this.stop();
    this.onEnd(outcome);
  }

  private async tick(): Promise<void> {
    const answer = await this.poll(this.device.device_code);
    if (!this.live || answer === "pending") return;
    if (answer === "expired") this.end({ kind: "expired", byTimer: false });
    else if (typeof answer === "string") this.end({ kind: "failed", text: answer });
    else this.end({ kind: "connected", tokens: answer });
  }
}
