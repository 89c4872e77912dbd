// Loopback stand-ins for the AI services: one recording HTTPS peer per
// provider, reached under the services' real host names through the host's
// test routing and a throwaway authority. Used by vitest suites and browser
// suites alike (plain JavaScript, so node runs it without a build).
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { startRecordingPeer } from "../../shell/testing/recordingPeer.mjs";
import { makeTestCa } from "../../shell/testing/testCa.mjs";
import { testRoutingEnv } from "../../shell/testing/testRouting.mjs";

/** The host names each peer answers for. */
export const AI_PEER_HOSTS = {
  bria: ["engine.prod.bria-api.com"],
  openai: ["api.openai.com"],
  grok: ["api.x.ai"],
  gemini: ["generativelanguage.googleapis.com"],
  // Where generated pictures are downloaded from.
  files: ["bria-api-temp-results.s3.amazonaws.com", "oaidalleapiprodscus.blob.core.windows.net"],
};

/** Starts the peers; `env` is what a host needs so its requests reach them. */
export async function startAiPeers() {
  const dir = mkdtempSync(join(tmpdir(), "quorvane-ai-peers-"));
  const ca = makeTestCa(dir, Object.values(AI_PEER_HOSTS).flat(), "ai");
  const peers = {};
  for (const provider of Object.keys(AI_PEER_HOSTS)) peers[provider] = await startRecordingPeer({ tls: ca });
  const routes = Object.entries(AI_PEER_HOSTS).flatMap(([provider, names]) =>
    names.map((name) => [name, 443, peers[provider].port]),
  );
  const all = Object.values(peers);
  return {
    ...peers,
    env: testRoutingEnv({ caFile: ca.caFile, routes }),
    /** Every request of every peer, oldest first within each peer. */
    allRequests: () => all.flatMap((p) => p.requests),
    reset() {
      for (const peer of all) peer.requests.length = 0;
    },
    async close() {
      await Promise.all(all.map((peer) => peer.close()));
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// Answers in the services' own shapes.
export const aiReplies = {
  chat: (text) => ({ body: { id: "chatcmpl-1", choices: [{ index: 0, message: { role: "assistant", content: text } }] } }),
  geminiText: (text) => ({ body: { candidates: [{ content: { parts: [{ text }], role: "model" } }] } }),
  geminiImage: (mimeType, data) => ({
    body: { candidates: [{ content: { parts: [{ text: "Here it is" }, { inlineData: { mimeType, data } }] } }] },
  }),
  imageUrl: (url) => ({ body: { created: 1, data: [{ url }] } }),
  imageBase64: (b64) => ({ body: { created: 1, data: [{ b64_json: b64 }] } }),
  briaImage: (url) => ({ body: { result: { image_url: url } } }),
  briaQueued: (statusUrl) => ({ body: { status_url: statusUrl, request_id: "r-1" } }),
  briaStatus: (status, url) => ({ body: url ? { status, result: { image_url: url } } : { status } }),
  error: (status, message) => ({ status, body: { error: { message } } }),
};
