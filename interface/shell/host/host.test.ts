import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../testing/headlessHost";
import { emit, invoke, listenEvent, type HostEvent } from "./host";
import { waitUntil } from "../testing/waitDeadline";

describe.skipIf(!hostAvailable())(`host calls and events (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  beforeAll(async () => {
    host = await startHeadlessHost();
  });
  afterAll(async () => host?.stop());

  it("rejects a refused call with the host's text, which is also its text form", async () => {
    const error = await invoke("no_such_command").catch((e: unknown) => e);
    expect(error).toBeInstanceOf(Error);
    expect(String(error)).toBe((error as Error).message);
    expect(`${error}`).toMatch(/no_such_command/);
  });

  it("hands each event over with its name and payload until the subscription ends", async () => {
    const heard: HostEvent<{ percent: number }>[] = [];
    const stop = await listenEvent<{ percent: number }>("update://progress", (e) => heard.push(e));
    await emit("update://progress", { percent: 40 });
    await waitUntil(() => expect(heard).toHaveLength(1));
    await stop();
    await emit("update://progress", { percent: 80 });
    await invoke("get_api_port"); // events and replies keep the connection's order
    expect(heard).toEqual([{ event: "update://progress", payload: { percent: 40 } }]);
  });
});
