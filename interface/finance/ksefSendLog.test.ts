import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { execute, query } from "../shell/data/db";
import { pruneKsefSendLog } from "./ksefSendLog";

const DAY_MS = 86_400_000;
const spaceForm = (d: Date) => d.toISOString().slice(0, 19).replace("T", " ");
const isoForm = (d: Date) => d.toISOString();

describe.skipIf(!hostAvailable())(`e-invoicing send-log pruning (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  beforeAll(async () => {
    host = await startHeadlessHost();
  });
  afterAll(async () => host?.stop());

  it("deletes the rows older than 90 days in either time form and keeps the rest", async () => {
    const userId = await insertUser("ksef-prune");
    await execute("INSERT INTO documents (id, user_id, doc_type, doc_number) VALUES ('doc-1', ?, 'FV', 'FV/1')", [userId]);
    const now = Date.now();
    // 90 days and one minute back is on the cut-off's own calendar day, where an ISO text
    // ("…T…Z") would sort after the database's "… …" form in a plain text comparison.
    const rows: [string, string, boolean][] = [
      ["old-space", spaceForm(new Date(now - 120 * DAY_MS)), false],
      ["old-iso", isoForm(new Date(now - 90 * DAY_MS - 60_000)), false],
      ["recent-space", spaceForm(new Date(now - 89 * DAY_MS)), true],
      ["recent-iso", isoForm(new Date(now - 89 * DAY_MS)), true],
      ["today", spaceForm(new Date(now)), true],
    ];
    for (const [id, at] of rows) {
      await execute("INSERT INTO ksef_send_log (id, document_id, attempt_number, timestamp) VALUES (?, 'doc-1', 1, ?)", [id, at]);
    }
    expect(await pruneKsefSendLog()).toBe(2);
    const kept = await query<{ id: string }>("SELECT id FROM ksef_send_log ORDER BY id");
    expect(kept.map((r) => r.id)).toEqual(rows.filter(([, , keep]) => keep).map(([id]) => id).sort());
    expect(await pruneKsefSendLog()).toBe(0);
  });
});
