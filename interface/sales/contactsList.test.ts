// The contacts page's reads against a real database: a page at a time, filtered, searched,
// counted and sorted in SQL, each on its index.
import { beforeAll, describe, expect, it } from "vitest";
import { execute } from "../shell/data";
import { hostAvailable, quorvaneBinary } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { planOf, statementsOf, withAndWithoutStatistics } from "../shell/testing/queryPlans";
import { SHORT_SEARCH_ROWS } from "../shell/data/textSearch";
import { SORTED_TEXTS, createdAt, expectPagesAsOrderBy } from "../shell/testing/headerSortCases";
import { CONTACT_LIST_ORDER, getContact, hasContacts, listContacts, loadContactScores, sheetContacts, type ContactFilter } from "./contactsList";
import { insertContact, markVip, useSuiteHost } from "./testing/salesRows";

const nameOf = (r: { company_name: string | null; contact_name: string | null }) => r.company_name ?? r.contact_name;

describe.skipIf(!hostAvailable())(`contacts list in the database (needs ${quorvaneBinary()})`, () => {
  useSuiteHost();
  let account = "";
  let other = "";
  const names = async (filter: ContactFilter, owner = account) => (await listContacts(owner, 1, 50, filter)).rows.map(nameOf).sort();

  beforeAll(async () => {
    account = await insertUser("contacts-list");
    other = await insertUser("contacts-list-other");
    await insertContact(account, { contact_name: "Alicja", city: "Warszawa" });
    await insertContact(account, { company_name: "Serwis", tags: "warsztat, b2b", type: "supplier" });
    await insertContact(account, { contact_name: "Bogdan", email: "b@example.com", type: "other", notes: "wars in notes only" });
    await insertContact(account, { company_name: "ŁÓDŹ Kaliska", type: "partner" });
    await insertContact(account, { company_name: "50% rabat", contact_name: "Sklep_1" });
    await insertContact(account, { company_name: "Bazar", city: "İstanbul", type: "partner" });
    await insertContact(account, { company_name: "ΟΔΟΣ Πατησίων", type: "partner" });
    await insertContact(account, { contact_name: "μικρή οδος", type: "partner" });
    await insertContact(other, { company_name: "Obca Warszawa" });
  });

  it.each<[string, string, string[]]>([
    ["all", "WARS", ["Alicja", "Serwis"]],
    ["supplier", "wars", ["Serwis"]],
    ["all", "example", ["Bogdan"]],
    ["customer", "", ["50% rabat", "Alicja"]],
    ["other", "", ["Bogdan"]],
    ["all", "łódź", ["ŁÓDŹ Kaliska"]],
    ["partner", "ŁóDź", ["ŁÓDŹ Kaliska"]],
    ["customer", "łódź", []],
    // % and _ are letters of the text, not patterns
    ["all", "%", ["50% rabat"]],
    ["all", "p_1", ["50% rabat"]],
    // one or two letters: no trigram, every contact of the account looked at
    ["all", "RS", ["Alicja", "Serwis"]],
    ["all", "notes", []],
    ["all", "obca", []],
    // a word typed as it is stored finds its row, and the plain forms still do
    ["all", "İstanbul", ["Bazar"]],
    ["all", "istanbul", ["Bazar"]],
    ["all", "İST", ["Bazar"]],
    ["all", "İs", ["Bazar", "Serwis", "ŁÓDŹ Kaliska"]],
    ["all", "ΟΔΟΣ", ["ΟΔΟΣ Πατησίων", "μικρή οδος"]],
    ["all", "οδος", ["ΟΔΟΣ Πατησίων", "μικρή οδος"]],
    ["all", "ŁÓDŹ", ["ŁÓDŹ Kaliska"]],
    // a pasted NUL is left out
    ["all", "wa\0rs", ["Alicja", "Serwis"]],
    ["supplier", "\0", ["Serwis"]],
  ])("type %s, search %j finds %j", async (type, search, expected) => {
    expect(await names({ type, search })).toEqual(expected);
  });

  it("follows an edited and a deleted contact's texts", async () => {
    const id = await insertContact(account, { company_name: "Zmienna", city: "Gdynia" });
    await execute("UPDATE contacts SET city = 'Sopot' WHERE id = ?", [id]);
    expect([await names({ search: "gdyn" }), await names({ search: "SOPOT" })]).toEqual([[], ["Zmienna"]]);
    await execute("DELETE FROM contacts WHERE id = ?", [id]);
    expect(await names({ search: "sopot" })).toEqual([]);
  });

  it("pages newest first over both stored time forms, counts the matches and sorts by a column in the language's alphabet", async () => {
    const paged = await insertUser("contacts-paged");
    const stamps = ["2026-01-01 10:00:00", "2026-01-02T09:00:00.000Z", "2026-01-02 10:00:00", "2026-01-03T08:00:00.000Z", "2026-01-03 08:00:00"];
    const companies = ["Lech", "Łukasz", "Zenon", "Adam", "Ćma"];
    for (const [i, created_at] of stamps.entries()) await insertContact(paged, { company_name: companies[i], created_at });
    const page = async (n: number, filter: ContactFilter = {}) => {
      const result = await listContacts(paged, n, 2, filter);
      return [result.rows.map(nameOf), result.total, result.more];
    };
    // The same instant in both forms: the later row first.
    expect([await page(1), await page(2), await page(3)]).toEqual([
      [["Ćma", "Adam"], 5, false], [["Zenon", "Łukasz"], 5, false], [["Lech"], 5, false],
    ]);
    const byCompany = (language: string, direction: "asc" | "desc") => page(1, { sort: { key: "company_name", direction, language } });
    expect([await byCompany("pl", "asc"), await byCompany("pl", "desc")]).toEqual([[["Adam", "Ćma"], 5, false], [["Zenon", "Łukasz"], 5, false]]);
    expect((await listContacts(paged, 1, 5, { sort: { key: "company_name", direction: "asc", language: "pl" } })).rows.map(nameOf))
      .toEqual(["Adam", "Ćma", "Lech", "Łukasz", "Zenon"]);
    // A key the list cannot sort by leaves the newest first.
    expect(await page(1, { sort: { key: "notes", direction: "asc" } })).toEqual([["Ćma", "Adam"], 5, false]);
  });

  it("sorts by tier along the kept scores, ties newest first and contacts without a score last both ways", async () => {
    const tiered = await insertUser("contacts-tiered");
    const rows: [string, number | null, string][] = [
      ["Niska", 10, "2026-01-01 10:00:00"], ["Bez oceny stara", null, "2026-01-01 11:00:00"], ["Wysoka", 90, "2026-01-02T09:00:00.000Z"],
      ["Średnia starsza", 50, "2026-01-02 10:00:00"], ["Średnia nowsza", 50, "2026-01-03T08:00:00.000Z"], ["Bez oceny nowa", null, "2026-01-04 08:00:00"],
    ];
    for (const [company_name, score, created_at] of rows) {
      const id = await insertContact(tiered, { company_name, created_at, type: "customer" });
      if (score !== null) await execute("INSERT INTO customer_scores (id, contact_id, user_id, score, tier) VALUES (?, ?, ?, ?, 'standard')", [`s-${id}`, id, tiered, score]);
    }
    // a score of another account does not count
    const foreign = await insertContact(tiered, { company_name: "Cudza ocena", created_at: "2026-01-05 08:00:00", type: "supplier" });
    await execute("INSERT INTO customer_scores (id, contact_id, user_id, score, tier) VALUES ('s-foreign', ?, ?, 99, 'vip')", [foreign, other]);
    const byTier = async (direction: "asc" | "desc", filter: ContactFilter = {}, page = 1, size = 50) => {
      const r = await listContacts(tiered, page, size, { ...filter, sort: { key: "tier", direction } });
      return [r.rows.map(nameOf), r.total];
    };
    expect(await byTier("desc")).toEqual([["Wysoka", "Średnia nowsza", "Średnia starsza", "Niska", "Cudza ocena", "Bez oceny nowa", "Bez oceny stara"], 7]);
    expect(await byTier("asc")).toEqual([["Niska", "Średnia nowsza", "Średnia starsza", "Wysoka", "Cudza ocena", "Bez oceny nowa", "Bez oceny stara"], 7]);
    // pages across the scored and the unscored part, filtered and searched
    expect([await byTier("asc", {}, 2, 3), await byTier("asc", {}, 3, 3)]).toEqual([[["Wysoka", "Cudza ocena", "Bez oceny nowa"], 7], [["Bez oceny stara"], 7]]);
    expect(await byTier("desc", { type: "customer", search: "śred" })).toEqual([["Średnia nowsza", "Średnia starsza"], 2]);

    // Along the account's index of scores: no score looked up per contact, no sort of all of them.
    await withAndWithoutStatistics(async (statistics) => {
      const steps = (await Promise.all((await statementsOf(() => byTier("desc"))).map(([sql, params]) => planOf(sql, params)))).flat();
      const what = `statistics: ${statistics}\n${steps.join("\n")}`;
      expect(steps.filter((d) => /USE TEMP B-TREE FOR ORDER BY|^SCAN c\b/.test(d)), what).toEqual([]);
      expect(steps.some((d) => d.startsWith("SEARCH s USING INDEX idx_customer_scores_user_score ")), what).toBe(true);
    });
  });

  it("sorts by each text column in the order of the one ORDER BY, along the column's index in the language's collation", async () => {
    const sorted = await insertUser("contacts-text-sorts");
    const columns = ["company_name", "contact_name", "email", "phone", "city"];
    for (const i of SORTED_TEXTS.keys()) {
      const texts = Object.fromEntries(columns.map((column, k) => [column, SORTED_TEXTS[(i + 3 * k) % SORTED_TEXTS.length]]));
      await insertContact(sorted, { ...texts, created_at: createdAt(i), type: i % 3 === 0 ? "supplier" : "customer" });
    }
    await insertContact(other, { company_name: "Ąbc obcy", created_at: createdAt(0) });
    const select = "SELECT c.id FROM contacts c WHERE c.user_id = ?";
    await expectPagesAsOrderBy(columns, CONTACT_LIST_ORDER, select, [sorted],
      async (sort, page, size) => (await listContacts(sorted, page, size, { sort })).rows.map((r) => r.id));
    await expectPagesAsOrderBy(["company_name"], CONTACT_LIST_ORDER, `${select} AND c.type = ?`, [sorted, "customer"],
      async (sort, page, size) => (await listContacts(sorted, page, size, { type: "customer", sort })).rows.map((r) => r.id));

    // The contacts with a value along the column's index, in either direction; no sort of them all.
    await withAndWithoutStatistics(async (statistics) => {
      for (const column of columns) {
        for (const [language, direction, type] of [["pl", "asc", "all"], ["de", "desc", "all"], ["en", "desc", "customer"]] as const) {
          const sent = await statementsOf(() => listContacts(sorted, 2, 50, { type, sort: { key: column, direction, language } }));
          const steps = (await Promise.all(sent.map(([sql, params]) => planOf(sql, params)))).flat();
          const what = `${column} ${language} ${direction} ${type}, statistics: ${statistics}\n${steps.join("\n")}`;
          expect(steps.filter((d) => /USE TEMP B-TREE FOR ORDER BY|^SCAN c\b/.test(d)), what).toEqual([]);
          expect(steps.some((d) => d.startsWith(`SEARCH c USING INDEX idx_contacts_user_${column}_${language} `)), what).toBe(true);
        }
      }
    });
  });

  it("knows whether the account has contacts, reads a whole one, the scores of the shown and every contact for the sheet", async () => {
    const [alone, empty] = [await insertUser("contacts-alone"), await insertUser("contacts-empty")];
    const [a, b] = [await insertContact(alone, { company_name: "A", nip: "5260250274", notes: "n" }), await insertContact(alone, { contact_name: "B", type: "supplier" })];
    await markVip(alone, a);
    await markVip(alone, b);
    expect([await hasContacts(alone), await hasContacts(empty), (await listContacts(alone, 1, 50, { search: "zzz" })).rows]).toEqual([true, false, []]);
    expect(await getContact(alone, a)).toMatchObject({ id: a, nip: "5260250274", notes: "n", country: "Polska" });
    expect(await getContact(other, a)).toBeNull();
    expect([...(await loadContactScores(alone, [a]))]).toEqual([[a, { tier: "vip", score: 90 }]]);
    expect((await loadContactScores(other, [a, b])).size).toBe(0);
    expect((await sheetContacts(alone)).map(nameOf).sort()).toEqual(["A", "B"]);
  });

  it("searches one or two letters among the newest contacts only, on the order's index, and says so; three letters search them all", async () => {
    const many = await insertUser("contacts-short-search");
    // The five oldest hold a q; the newest SHORT_SEARCH_ROWS do not.
    await execute(
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${SHORT_SEARCH_ROWS + 5})
       INSERT INTO contacts (id, user_id, company_name, created_at)
       SELECT 'short-' || i, ?, CASE WHEN i <= 5 THEN 'Quorum ' || i ELSE 'Firma ' || i END, datetime('2026-01-01', '+' || i || ' minutes') FROM n`,
      [many]);
    const short = await listContacts(many, 1, 50, { search: "q" });
    expect([short.rows.length, short.newestOnly]).toEqual([0, SHORT_SEARCH_ROWS]);
    const whole = await listContacts(many, 1, 50, { search: "quo" });
    expect([whole.rows.map(nameOf).sort(), whole.newestOnly ?? null]).toEqual([["Quorum 1", "Quorum 2", "Quorum 3", "Quorum 4", "Quorum 5"], null]);
    // A common letter fills its page from the newest, and a small account is searched whole.
    expect((await listContacts(many, 1, 50, { search: "f" })).rows.map(nameOf).slice(0, 2)).toEqual([`Firma ${SHORT_SEARCH_ROWS + 5}`, `Firma ${SHORT_SEARCH_ROWS + 4}`]);
    expect((await listContacts(account, 1, 50, { search: "a" })).newestOnly ?? null).toBeNull();
    await withAndWithoutStatistics(async (statistics) => {
      for (const type of ["all", "supplier"]) {
        const sent = await statementsOf(() => listContacts(many, 1, 50, { type, search: "q" }));
        const steps = (await Promise.all(sent.map(([sql, params]) => planOf(sql, params)))).flat();
        const what = `${type}, statistics: ${statistics}\n${steps.join("\n")}`;
        expect(steps.filter((d) => /^SCAN (c|contacts)\b|TEMP B-TREE/.test(d)), what).toEqual([]);
        // The newest rows' edge along the account's instant index, in the page's statement and in the question whether
        // it bounded the search; the page finds nothing, so it is its own count.
        expect(steps.filter((d) => d.startsWith("SEARCH contacts USING INDEX idx_contacts_user_instant (user_id=?)")).length, what).toBe(2);
        if (type === "supplier") expect(steps.filter((d) => /^SEARCH c USING INDEX idx_contacts_user_type_instant \(user_id=\? AND type=\? AND <expr>>\?\)/.test(d)).length, what).toBe(1);
      }
    });
  });

  it("reads a page of contacts on the index of its order, with or without statistics", async () => {
    const big = await insertUser("contacts-plans");
    await execute(
      `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600)
       INSERT INTO contacts (id, user_id, type, company_name, city, created_at)
       SELECT 'plan-contact-' || i, ?, CASE i % 10 WHEN 0 THEN 'supplier' WHEN 1 THEN 'partner' ELSE 'customer' END, 'Firma ' || i,
              CASE i % 3 WHEN 0 THEN 'Warszawa' ELSE 'Kraków' END, datetime('2026-01-01', '+' || i || ' minutes') FROM n`,
      [big]);
    await execute("INSERT INTO customer_scores (id, contact_id, user_id, score, tier) SELECT 's-' || id, id, user_id, 50, 'standard' FROM contacts WHERE user_id = ?", [big]);
    const cases: [ContactFilter, string][] = [
      [{}, "idx_contacts_user_instant"],
      [{ type: "partner" }, "idx_contacts_user_type_instant"],
      [{ search: "wa" }, "idx_contacts_user_instant"],
      [{ type: "supplier", search: "k" }, "idx_contacts_user_type_instant"],
    ];
    await withAndWithoutStatistics(async (statistics) => {
      for (const [filter, index] of cases) {
        const shown = await listContacts(big, 2, 20, filter);
        const sent = await statementsOf(async () => {
          await listContacts(big, 2, 20, filter);
          await loadContactScores(big, shown.rows.map((r) => r.id));
        });
        const steps = (await Promise.all(sent.map(async ([sql, params]) => (await planOf(sql, params)).map((d) => `${d}  <- ${sql.slice(0, 60)}`)))).flat();
        const what = `${JSON.stringify(filter)}, statistics: ${statistics}`;
        // No read of every contact of the account: no scan, no sort of all of them for a page, the page taken on the order's index.
        expect(steps.filter((s) => /^SCAN c\b|TEMP B-TREE/.test(s)), what).toEqual([]);
        expect(steps.filter((s) => s.startsWith(`SEARCH c USING INDEX ${index} `)).length, what).toBeGreaterThan(0);
        expect(steps.filter((s) => /^SEARCH customer_scores\b/.test(s)), what).toEqual([
          expect.stringMatching(/^SEARCH customer_scores USING INDEX idx_customer_scores_contact_user \(contact_id=\? AND user_id=\?\)/),
        ]);
      }
      // A word of three letters is looked up in the trigram index, its few rows read by rowid.
      const found = await statementsOf(async () => expect((await listContacts(big, 1, 50, { search: "Firma 59" })).total).toBe(11));
      const plan = (await Promise.all(found.map(([sql, params]) => planOf(sql, params)))).flat();
      expect(plan.some((s) => /^SCAN contacts_text VIRTUAL TABLE/.test(s)) && plan.every((s) => !/^SCAN c\b/.test(s)), `${plan.join("\n")}, statistics: ${statistics}`).toBe(true);
    });
  });
});
