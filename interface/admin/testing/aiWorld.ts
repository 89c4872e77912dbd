// A headless host on a private keyring whose requests to the AI services reach
// the loopback AI peers: one per suite, its requests and stored AI settings
// forgotten before each test. Suites that use it run in a page environment
// (jsdom), since the provider list lives in local storage.
import { afterAll, beforeAll, beforeEach } from "vitest";
import { startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { aiProviderCatalog, removeProvider } from "../aiProviders";
import { startAiPeers, type AiPeers } from "./aiPeer.mjs";

export interface AiWorld {
  host: HeadlessHost;
  peers: AiPeers;
}

export function aiWorldForSuite(): () => AiWorld {
  let world: AiWorld | null = null;
  beforeAll(async () => {
    const peers = await startAiPeers();
    try {
      world = { peers, host: await startHeadlessHost({ keyring: true, env: peers.env }) };
    } catch (error) {
      await peers.close();
      throw error;
    }
  }, 60_000);
  afterAll(async () => {
    await world?.host.stop();
    await world?.peers.close();
  });
  beforeEach(async () => {
    world?.peers.reset();
    for (const p of aiProviderCatalog) await removeProvider(p.id);
    localStorage.clear();
  });
  return () => {
    if (!world) throw new Error("the AI world has not started");
    return world;
  };
}
