export interface RecordedRequest {
  method: string;
  path: string;
  query: Record<string, string>;
  url: string;
  headers: Record<string, string | string[] | undefined>;
  body: string;
}
export interface ScriptedAnswer {
  status?: number;
  headers?: Record<string, string>;
  /** A string or Buffer as is; anything else is sent as JSON. */
  body?: unknown;
  /** Never answers (for time-out tests). */
  hang?: boolean;
}
export type Answer = ScriptedAnswer | ((request: RecordedRequest) => ScriptedAnswer | Promise<ScriptedAnswer>);
export interface RecordingPeer {
  port: number;
  origin: string;
  requests: RecordedRequest[];
  answer(route: string, answer: Answer | Answer[]): void;
  requestsTo(route: string): RecordedRequest[];
  close(): Promise<void>;
}
export function startRecordingPeer(options?: {
  tls?: { certFile: string; keyFile: string };
  answers?: Record<string, Answer | Answer[]>;
  fallback?: Answer;
}): Promise<RecordingPeer>;
