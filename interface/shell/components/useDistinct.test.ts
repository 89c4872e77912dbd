import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execute } from "../data";
import { hostAvailable, startHeadlessHost, type HeadlessHost } from "../testing/headlessHost";
import { insertUser } from "../testing/testDb";
import { loadDistinct } from "./useDistinct";

describe.skipIf(!hostAvailable())("distinct column values of the account", () => {
  let host: HeadlessHost;
  let me: string;
  let other: string;

  beforeAll(async () => {
    host = await startHeadlessHost();
    me = await insertUser("me");
    other = await insertUser("other");
    const contacts: [string, string, string | null][] = [
      [me, "Anna", "Kraków"], [me, "Bartek", "Gdańsk"], [me, "Celina", "Kraków"],
      [me, "Darek", ""], [me, "Ewa", "   "], [me, "Filip", null], [other, "Gosia", "Poznań"],
    ];
    for (const [userId, name, city] of contacts) {
      await execute("INSERT INTO contacts (id, user_id, contact_name, city) VALUES (lower(hex(randomblob(16))), ?, ?, ?)", [userId, name, city]);
    }
  });
  afterAll(async () => host?.stop());

  it("lists the account's non-empty values once each, sorted", async () => {
    expect(await loadDistinct(me, "contacts", "city")).toEqual(["Gdańsk", "Kraków"]);
    expect(await loadDistinct(other, "contacts", "city")).toEqual(["Poznań"]);
  });

  it.each([
    ["contacts; DROP TABLE users", "city", /Invalid table name/],
    ["contacts", "city) OR 1=1 --", /Invalid column name/],
  ])("refuses names that are not plain identifiers (%s, %s)", async (table, column, message) => {
    await expect(loadDistinct(me, table, column)).rejects.toThrow(message);
  });
});
