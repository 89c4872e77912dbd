import { describe, expect, it } from "vitest";
import { execute } from "../../shell/data/db";
import { hostAvailable, quorvaneBinary } from "../../shell/testing/headlessHost";
import { insertUser } from "../../shell/testing/testDb";
import { insertModel, useSuiteHost } from "../../sales/testing/salesRows";
import { listAllegroOffers } from "./allegroOffers";

describe.skipIf(!hostAvailable())(`Allegro offers in the database (needs ${quorvaneBinary()})`, () => {
  useSuiteHost();

  it("lists the account's offers newest first, naming only the account's own models", async () => {
    const me = await insertUser("allegro-me");
    const other = await insertUser("allegro-other");
    const mine = await insertModel(me, "Wazon");
    const theirs = await insertModel(other, "Cudzy model");
    const offer = (id: string, account: string, model: string | null, createdAt: string) =>
      execute("INSERT INTO allegro_offers (id, user_id, model_id, title, created_at) VALUES (?, ?, ?, ?, ?)", [id, account, model, id, createdAt]);
    await offer("o-mine", me, mine, "2026-03-01 10:00:00");
    await offer("o-foreign-model", me, theirs, "2026-03-02T10:00:00.000Z");
    await offer("o-no-model", me, null, "2026-02-01 10:00:00");
    await offer("o-theirs", other, theirs, "2026-03-03 10:00:00");
    const rows = await listAllegroOffers(me);
    expect(rows.map((r) => [r.id, r.model_name])).toEqual([
      ["o-foreign-model", null],
      ["o-mine", "Wazon"],
      ["o-no-model", null],
    ]);
  });
});
