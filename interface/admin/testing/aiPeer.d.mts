import type { RecordedRequest, RecordingPeer, ScriptedAnswer } from "../../shell/testing/recordingPeer.mjs";

export declare const AI_PEER_HOSTS: Record<"bria" | "openai" | "grok" | "gemini" | "files", string[]>;

export interface AiPeers {
  bria: RecordingPeer;
  openai: RecordingPeer;
  grok: RecordingPeer;
  gemini: RecordingPeer;
  files: RecordingPeer;
  /** QUORVANE_TEST_CONNECT_TO and QUORVANE_TEST_CA_FILE for the host. */
  env: Record<string, string>;
  allRequests(): RecordedRequest[];
  reset(): void;
  close(): Promise<void>;
}
export declare function startAiPeers(): Promise<AiPeers>;

export declare const aiReplies: {
  chat(text: string): ScriptedAnswer;
  geminiText(text: string): ScriptedAnswer;
  geminiImage(mimeType: string, data: string): ScriptedAnswer;
  imageUrl(url: string): ScriptedAnswer;
  imageBase64(b64: string): ScriptedAnswer;
  briaImage(url: string): ScriptedAnswer;
  briaQueued(statusUrl: string): ScriptedAnswer;
  briaStatus(status: string, url?: string): ScriptedAnswer;
  error(status: number, message: string): ScriptedAnswer;
};
