// Loopback stand-ins for the printer clouds, reached under the clouds' real
// host names: a test authority signs their certificates and the host's test
// routing sends each name to its peer.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startRecordingPeer, type RecordingPeer } from "../../shell/testing/recordingPeer.mjs";
import { makeTestCa } from "../../shell/testing/testCa.mjs";
import { testRoutingEnv } from "../../shell/testing/testRouting.mjs";

export const CLOUD_HOSTS = {
  bambu: "api.bambulab.com",
  prusa: "connect.prusa3d.com",
  anycubicAccount: "cloud-universe.anycubic.com",
  anycubicPrinter: "cloud-platform.anycubic.com",
} as const;

export type CloudPeers = Record<keyof typeof CLOUD_HOSTS, RecordingPeer> & {
  /** Environment for startHeadlessHost. */
  env: Record<string, string>;
  close(): Promise<void>;
};

export async function startCloudPeers(): Promise<CloudPeers> {
  const dir = mkdtempSync(join(tmpdir(), "quorvane-clouds-"));
  const ca = makeTestCa(dir, Object.values(CLOUD_HOSTS), "clouds");
  const tls = { certFile: ca.certFile, keyFile: ca.keyFile };
  const entries = await Promise.all(
    (Object.keys(CLOUD_HOSTS) as (keyof typeof CLOUD_HOSTS)[]).map(async (name) => [name, await startRecordingPeer({ tls })] as const),
  );
  const peers = Object.fromEntries(entries) as Record<keyof typeof CLOUD_HOSTS, RecordingPeer>;
  const env = testRoutingEnv({ caFile: ca.caFile, routes: entries.map(([name, peer]) => [CLOUD_HOSTS[name], 443, peer.port]) });
  return {
    ...peers,
    env,
    async close() {
      await Promise.all(entries.map(([, peer]) => peer.close()));
      rmSync(dir, { recursive: true, force: true });
    },
  };
}
