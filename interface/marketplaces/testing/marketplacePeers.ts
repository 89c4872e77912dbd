// Test peers for the three marketplaces: one recording HTTPS peer each,
// reached under the marketplaces' real host names through the host's test
// routing and a throwaway authority, with the host itself on a private keyring.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, beforeEach } from "vitest";
import { setFxClock } from "../../finance/fxClock";
import { manualClock } from "../../finance/testing/nbpPeer";
import { startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { startRecordingPeer, type RecordingPeer } from "../../shell/testing/recordingPeer.mjs";
import { makeTestCa } from "../../shell/testing/testCa.mjs";
import { allegroHosts, ebayHosts, etsyHosts } from "../marketplaceHosts";

const hostOf = (address: string) => new URL(address).host;

export const PEER_HOSTS = {
  ebay: [ebayHosts.production.auth, ebayHosts.production.api, ebayHosts.sandbox.auth, ebayHosts.sandbox.api].map(hostOf),
  etsy: [etsyHosts.web, etsyHosts.api].map(hostOf),
  allegro: [...new Set([...Object.values(allegroHosts.production), ...Object.values(allegroHosts.sandbox)].map(hostOf))],
} as const;

export interface MarketplaceWorld {
  host: HeadlessHost;
  ebay: RecordingPeer;
  etsy: RecordingPeer;
  allegro: RecordingPeer;
  /** Forgets the requests the three peers recorded. */
  reset(): void;
  stop(): Promise<void>;
}

/** A host whose requests to the marketplaces' hosts reach the three peers. */
export async function startMarketplaceWorld(): Promise<MarketplaceWorld> {
  const dir = mkdtempSync(join(tmpdir(), "quorvane-marketplaces-"));
  const ca = makeTestCa(dir, Object.values(PEER_HOSTS).flat());
  const peers = {
    ebay: await startRecordingPeer({ tls: ca }),
    etsy: await startRecordingPeer({ tls: ca }),
    allegro: await startRecordingPeer({ tls: ca }),
  };
  const routes = (Object.keys(PEER_HOSTS) as (keyof typeof PEER_HOSTS)[]).flatMap((platform) =>
    PEER_HOSTS[platform].map((name) => `${name}:443:127.0.0.1:${peers[platform].port}`),
  );
  const host = await startHeadlessHost({
    keyring: true,
    env: { QUORVANE_TEST_CA_FILE: ca.caFile, QUORVANE_TEST_CONNECT_TO: routes.join(",") },
  });
  const all = Object.values(peers);
  return {
    host,
    ...peers,
    reset() {
      for (const peer of all) peer.requests.length = 0;
    },
    async stop() {
      await host.stop();
      await Promise.all(all.map((peer) => peer.close()));
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

/**
 * One world for the calling suite: started before it, stopped after it, its
 * requests forgotten before each test; rate lookups run on a clock that never
 * waits, so an unreachable rate service fails at once.
 */
export function marketplaceWorldForSuite(now: Date = new Date()): () => MarketplaceWorld {
  let world: MarketplaceWorld | null = null;
  beforeAll(async () => {
    world = await startMarketplaceWorld();
    setFxClock(manualClock(now));
  }, 60_000);
  afterAll(async () => {
    setFxClock(null);
    await world?.stop();
  });
  beforeEach(() => world?.reset());
  return () => {
    if (!world) throw new Error("the marketplace world has not started");
    return world;
  };
}
