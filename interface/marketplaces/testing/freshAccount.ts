// Test fixture: one headless host (with its keyring) for the calling suite,
// and a new account before each test.
import { afterAll, beforeAll, beforeEach } from "vitest";
import { startHeadlessHost, type HeadlessHost } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";

export function freshAccountPerTest(prefix: string): () => string {
  let host: HeadlessHost | undefined;
  let user: string | null = null;
  beforeAll(async () => {
    host = await startHeadlessHost({ keyring: true });
  }, 60_000);
  afterAll(() => host?.stop());
  beforeEach(async () => {
    user = await insertUser(`${prefix}${Math.random().toString(36).slice(2, 10)}`);
  });
  return () => {
    if (!user) throw new Error("no account yet");
    return user;
  };
}
