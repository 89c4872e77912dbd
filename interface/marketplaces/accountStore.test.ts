// The page's account store on a real database: null keeps a column, a first
// write inserts, secrets go in sealed, and an inactive result reads as none.
import { beforeEach, describe, expect, it } from "vitest";
import { hostAvailable, quorvaneBinary } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { freshAccountPerTest } from "./testing/freshAccount";
import { findInactiveAccount, getActiveAccount, upsertAccount } from "./accountStore";
import { rawAccountRow } from "./testing/accountFixture";

describe.skipIf(!hostAvailable())(`marketplace account store (needs ${quorvaneBinary()})`, () => {
  const accountOf = freshAccountPerTest("st");
  let user: string;
  beforeEach(() => {
    user = accountOf();
  });

  it("inserts an active account with the given fields and NULL for the rest, secrets sealed", async () => {
    const account = await upsertAccount(user, "ebay", { client_id: "app", client_secret: "cert", metadata_json: '{"sandbox":true}' });
    expect(account).toMatchObject({ user_id: user, platform: "ebay", client_id: "app", client_secret: "cert", access_token: null, shop_id: null, is_active: 1 });
    const raw = await rawAccountRow(account!.id);
    expect(String(raw.client_secret)).toMatch(/^qvsealed:v1:/);
    expect(raw.metadata_json).toBe('{"sandbox":true}');
  });

  it.each([
    ["null keeps", { client_id: null, access_token: null }, { client_id: "app", access_token: "AT" }],
    ["absent keeps", {}, { client_id: "app", access_token: "AT", refresh_token: "RT" }],
    ["a value replaces", { access_token: "AT2", shop_id: "77" }, { client_id: "app", access_token: "AT2", refresh_token: "RT", shop_id: "77" }],
  ])("an update: %s", async (_name, fields, expected) => {
    const first = await upsertAccount(user, "etsy", { client_id: "app", access_token: "AT", refresh_token: "RT" });
    const after = await upsertAccount(user, "etsy", fields);
    expect(after?.id).toBe(first?.id);
    expect(after).toMatchObject(expected);
    expect(String((await rawAccountRow(first!.id)).access_token)).toMatch(/^qvsealed:v1:/);
  });

  it("gives null when the fields make the account inactive, and finds it as the inactive copy", async () => {
    await upsertAccount(user, "allegro", { client_id: "cid" });
    expect(await upsertAccount(user, "allegro", { is_active: 0 })).toBeNull();
    expect(await getActiveAccount(user, "allegro")).toBeNull();
    expect(await findInactiveAccount(user, "allegro", "cid")).toMatchObject({ client_id: "cid", is_active: 0 });
  });

  it("touches only the account's own rows", async () => {
    const other = await insertUser(`ot${Math.random().toString(36).slice(2, 10)}`);
    await upsertAccount(other, "ebay", { client_id: "theirs" });
    expect(await getActiveAccount(user, "ebay")).toBeNull();
    await upsertAccount(user, "ebay", { client_id: "mine" });
    expect((await getActiveAccount(other, "ebay"))?.client_id).toBe("theirs");
  });
});
