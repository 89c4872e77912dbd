// The three marketplaces as recording TLS peers on 127.0.0.1, reached by the
// host under their real names through the test routing; the browser itself
// reaches only 127.0.0.1.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startRecordingPeer } from "../../interface/shell/testing/recordingPeer.mjs";
import { makeTestCa } from "../../interface/shell/testing/testCa.mjs";
import { testRoutingEnv } from "../../interface/shell/testing/testRouting.mjs";

export const PEER_HOSTS = {
  allegro: ["allegro.pl", "api.allegro.pl", "allegro.pl.allegrosandbox.pl", "api.allegro.pl.allegrosandbox.pl"],
  ebay: ["auth.ebay.com", "api.ebay.com", "auth.sandbox.ebay.com", "api.sandbox.ebay.com"],
  etsy: ["www.etsy.com", "api.etsy.com"],
};

/** Starts the peers; `env` is what the host needs to reach them. */
export async function startMarketplacePeers() {
  const dir = mkdtempSync(join(tmpdir(), "quorvane-e2e-marketplaces-"));
  const ca = makeTestCa(dir, Object.values(PEER_HOSTS).flat());
  const peers = {};
  for (const platform of Object.keys(PEER_HOSTS)) peers[platform] = await startRecordingPeer({ tls: ca });
  const routes = Object.entries(PEER_HOSTS).flatMap(([platform, names]) => names.map((name) => [name, 443, peers[platform].port]));
  return {
    ...peers,
    env: testRoutingEnv({ caFile: ca.caFile, routes }),
    async stop() {
      await Promise.all(Object.values(peers).map((peer) => peer.close()));
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
