import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { startHeadlessHost, type HeadlessHost } from "../testing/headlessHost";
import { execute } from "../data/db";
import { queryAuditLog } from "./auditLog";

let host: HeadlessHost;
beforeAll(async () => {
  host = await startHeadlessHost();
  // 45 rows of one user, one a minute from midnight, half of them in the database's own time form.
  for (let i = 1; i <= 45; i++) {
    const minute = String(i).padStart(2, "0");
    const at = i % 2 ? `2026-03-01T10:${minute}:00.000Z` : `2026-03-01 10:${minute}:00`;
    await execute(
      "INSERT INTO audit_log (id, user_id, module, record_id, operation, changed_fields, created_at) VALUES (?, 'u1', 'stock', ?, 'update', ?, ?)",
      [`a${i}`, `r${i}`, i === 45 ? "not json" : JSON.stringify([{ field: "n", oldValue: null, newValue: String(i) }]), at],
    );
  }
  await execute(
    "INSERT INTO audit_log (id, user_id, module, operation, created_at) VALUES ('other', 'u2', 'auth', 'login', '2026-03-02 09:00:00')",
  );
});
afterAll(async () => host?.stop());

describe("queryAuditLog", () => {
  it("pages newest first over mixed time forms", async () => {
    const page = await queryAuditLog({ userId: "u1", page: 2, pageSize: 20 });
    expect({ total: page.total, totalPages: page.totalPages, page: page.page }).toEqual({ total: 45, totalPages: 3, page: 2 });
    // Newest first: page 1 holds minutes 45..26, page 2 minutes 25..6.
    expect(page.items.map((i) => i.recordId)).toEqual(Array.from({ length: 20 }, (_, k) => `r${25 - k}`));
    expect(page.items[0].changedFields).toEqual([{ field: "n", oldValue: null, newValue: "25" }]);
  });

  it.each([
    [{ module: "auth" }, ["other"]],
    [{ operation: "login", userId: "" }, ["other"]],
    [{ userId: "u1", recordId: "r7" }, ["a7"]],
    [{ userId: "u1", dateFrom: "2026-03-01 10:43:00" }, ["a45", "a44", "a43"]],
    [{ dateFrom: "2026-03-02", dateTo: "2026-03-02" }, ["other"]], // a date bound covers its whole day
  ])("filters by %o", async (filter, ids) => {
    expect((await queryAuditLog({ ...filter, pageSize: 100 })).items.map((i) => i.id)).toEqual(ids);
  });

  it("gives an empty list for changed fields that are not JSON", async () => {
    const [item] = (await queryAuditLog({ recordId: "r45" })).items;
    expect(item.changedFields).toEqual([]);
  });
});
