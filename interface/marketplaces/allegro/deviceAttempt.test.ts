// The device sign-in's timers on a fake clock: the poll period, the quiet
// expiry, answers after the end dropped, and each outcome once.
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { AllegroDeviceCode, AllegroTokens } from "../allegroClient";
import { AllegroDeviceAttempt, type DeviceOutcome } from "./deviceAttempt";

const device = (fields: Partial<AllegroDeviceCode> = {}): AllegroDeviceCode => ({
  device_code: "D", user_code: "U", verification_uri: "", verification_uri_complete: "", expires_in: 600, interval: 5, ...fields,
});
const tokens: AllegroTokens = { access_token: "AT", refresh_token: "RT", expires_in: 60 };

describe("Allegro device attempt", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  function run(code: AllegroDeviceCode, answers: (() => Promise<AllegroTokens | string>)[] = []) {
    const polls: number[] = [];
    const outcomes: DeviceOutcome[] = [];
    const attempt = new AllegroDeviceAttempt(code, () => {
      polls.push(Date.now());
      return (answers.shift() ?? (() => Promise.resolve("pending")))();
    }, (o) => outcomes.push(o));
    const start = Date.now();
    attempt.start();
    return { attempt, polls: () => polls.map((at) => (at - start) / 1000), outcomes };
  }

  it.each([
    ["interval 5", 5, [10, 20, 30]],
    ["no interval (read as 5)", 0, [10, 20, 30]],
    ["interval 15", 15, [15, 30]],
  ])("%s polls at %j seconds", async (_name, interval, seconds) => {
    const { polls } = run(device({ interval }));
    await vi.advanceTimersByTimeAsync(31_000);
    expect(polls()).toEqual(seconds);
  });

  it("ends quietly at the code's expiry and polls no more", async () => {
    const { attempt, polls, outcomes } = run(device({ expires_in: 25 }));
    await vi.advanceTimersByTimeAsync(60_000);
    expect(outcomes).toEqual([{ kind: "expired", byTimer: true }]);
    expect(polls()).toEqual([10, 20]);
    expect(attempt.waiting).toBe(false);
  });

  it("drops an answer that arrives after the stop", async () => {
    let answer!: (value: AllegroTokens) => void;
    const { attempt, outcomes } = run(device(), [() => new Promise((resolve) => (answer = resolve))]);
    await vi.advanceTimersByTimeAsync(10_000);
    attempt.stop();
    answer(tokens);
    await vi.advanceTimersByTimeAsync(30_000);
    expect(outcomes).toEqual([]);
  });

  it.each([
    ["tokens", tokens, { kind: "connected", tokens }],
    ["expired", "expired", { kind: "expired", byTimer: false }],
    ["an error text", "Error: {}", { kind: "failed", text: "Error: {}" }],
  ])("ends once on %s, keeping on through pending", async (_name, last, outcome) => {
    const { polls, outcomes } = run(device(), [() => Promise.resolve("pending"), () => Promise.resolve(last)]);
    await vi.advanceTimersByTimeAsync(60_000);
    expect(outcomes).toEqual([outcome]);
    expect(polls()).toEqual([10, 20]);
  });

  it("overlapping polls: the first answer ends it and a later one is dropped", async () => {
    const waits: ((v: AllegroTokens | string) => void)[] = [];
    const slow = () => new Promise<AllegroTokens | string>((resolve) => waits.push(resolve));
    const { outcomes } = run(device(), [slow, slow]);
    await vi.advanceTimersByTimeAsync(20_000);
    waits[1]("expired");
    waits[0](tokens);
    await vi.advanceTimersByTimeAsync(1);
    expect(outcomes).toEqual([{ kind: "expired", byTimer: false }]);
  });
});
