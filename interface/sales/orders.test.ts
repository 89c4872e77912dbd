import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { execute, getDb, query, type Row, type SqlValue } from "../shell/data";
import { hostAvailable, quorvaneBinary, startHeadlessHost, type HeadlessHost } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import { planOf, statementsOf, withAndWithoutStatistics } from "../shell/testing/queryPlans";
import { FEW_CANDIDATES, SHORT_SEARCH_ROWS } from "../shell/data/textSearch";
import { startNbpPeer, tablePath, tableReply, useNbpBaseUrl, type NbpPeer } from "../finance/testing/nbpPeer";
import {
  NEW_ORDER_FORM, createPrintJobFromOrder, orderName, deleteOrder, getContactRef, getOrder, getOrdersByIds, listOrders, searchContactRefs, loadVipData, COMMON_WORD_WALK, SORTED_CANDIDATES, saveOrder, type OrderForm, type VipData,
} from "./orders";
import { runOrdersBulkAction } from "./ordersBulk";
import { amountBeforeDiscount } from "./orderVip";
import { auditRows, insertContact, insertModel, insertOrder, markVip } from "./testing/salesRows";

const now = new Date(2026, 4, 27, 12, 0, 0); // Wednesday 27 May 2026, local time
const form = (over: Partial<OrderForm>): OrderForm => ({ ...NEW_ORDER_FORM, customer_name: "Firma", ...over });

describe.skipIf(!hostAvailable())(`orders in the database (needs ${quorvaneBinary()})`, () => {
  let host: HeadlessHost;
  let peer: NbpPeer;
  beforeAll(async () => {
    host = await startHeadlessHost();
    peer = await startNbpPeer();
    await useNbpBaseUrl(peer.baseUrl);
  }, 60_000);
  afterAll(async () => {
    await peer?.close();
    await host?.stop();
  });

  describe("VIP discount", () => {
    let account: string;
    let vipContact: string;
    let vip: VipData;
    beforeAll(async () => {
      account = await insertUser("vip-admin");
      vipContact = await insertContact(account, { company_name: "Złoty Klient" });
      await markVip(account, vipContact);
      vip = await loadVipData(account, true);
    });

    it("reads the VIP percent, 10 without a config row and without the right to view scoring", async () => {
      expect(vip.percent).toBe(10);
      const other = await insertUser("vip-cfg");
      await execute("INSERT INTO dynamic_pricing_config (id, user_id, vip_discount) VALUES (?, ?, 7.5)", [crypto.randomUUID(), other]);
      expect((await loadVipData(other, true)).percent).toBe(7.5);
      expect(await loadVipData(other, false)).toEqual({ percent: 10 });
    });

    it("marks the VIP orders and contacts of the rows read, for a user who may view scoring only", async () => {
      const plain = await insertContact(account, { company_name: "Zwykły Klient" });
      const theirs = await insertUser("vip-marks-other");
      const theirContact = await insertContact(theirs, { company_name: "Obcy VIP" });
      await markVip(theirs, theirContact);
      const vipOrder = await insertOrder(account, { customer_name: "Złoty", contact_id: vipContact });
      const plainOrder = await insertOrder(account, { customer_name: "Zwykły", contact_id: plain });
      const marks = async (vipMarks: boolean) => new Map((await listOrders(account, 1, 200, "", null, vipMarks)).rows.map((r) => [r.id, r.contact_vip]));
      expect([(await marks(true)).get(vipOrder), (await marks(true)).get(plainOrder)]).toEqual([1, 0]);
      expect((await marks(false)).get(vipOrder)).toBe(0);
      expect([(await getOrder(account, vipOrder, true))?.contact_vip, (await getOrder(account, plainOrder, true))?.contact_vip]).toEqual([1, 0]);
      expect((await searchContactRefs(account, "klient", true)).choices.map((c) => [c.name, c.vip])).toEqual([["Zwykły Klient", 0], ["Złoty Klient", 1]]);
      expect((await getContactRef(account, vipContact, false))?.vip).toBe(0);
      expect((await getContactRef(theirs, theirContact, true))?.vip).toBe(1);
    });

    it("a visit reads the marks of its page's orders only, never every VIP contact of the account", async () => {
      const big = await insertUser("vip-visit");
      for (let i = 0; i < 120; i++) {
        const contact = await insertContact(big, { company_name: `Klient ${i}` });
        if (i % 2 === 0) await markVip(big, contact);
        await insertOrder(big, { customer_name: `Klient ${i}`, contact_id: contact });
      }
      await withAndWithoutStatistics(async (statistics) => {
        const sent = await statementsOf(async () => {
          await loadVipData(big, true);
          expect((await listOrders(big, 2, 20, "", null, true)).rows.filter((r) => r.contact_vip === 1)).toHaveLength(10);
        });
        const steps = (await Promise.all(sent.map(async ([sql, params]) => (await planOf(sql, params)).map((d) => `${d}  <- ${sql.slice(0, 60)}`)))).flat();
        const what = `statistics: ${statistics}\n${steps.join("\n")}`;
        expect(steps.filter((d) => /^SCAN o\b|TEMP B-TREE/.test(d)), what).toEqual([]);
        expect(steps.filter((d) => /customer_scores/.test(d)), what).toEqual([
          expect.stringMatching(/^SEARCH s USING INDEX idx_customer_scores_contact_user \(contact_id=\? AND user_id=\?\)/),
        ]);
      });
    });

    const cases: [string, { amount: number; apply: boolean; canView: boolean; notes: string }, { total: number; pct: number; notes: string | null }][] = [
      ["200.00 at 10 %", { amount: 200, apply: true, canView: true, notes: "" }, { total: 180, pct: 10, notes: "[VIP:-10%]" }],
      ["0.05 rounds its half cent up", { amount: 0.05, apply: true, canView: true, notes: "pilne" }, { total: 0.04, pct: 10, notes: "pilne [VIP:-10%]" }],
      ["unticked drops an old marker", { amount: 200, apply: false, canView: true, notes: "pilne [VIP:-5%]" }, { total: 200, pct: 0, notes: "pilne" }],
      ["no scoring view stores 0", { amount: 200, apply: true, canView: false, notes: "" }, { total: 200, pct: 0, notes: null }],
      ["an amount of 0 keeps the percent, writes no marker", { amount: 0, apply: true, canView: true, notes: "" }, { total: 0, pct: 10, notes: null }],
    ];
    it.each(cases)("%s", async (_name, given, expected) => {
      const id = await saveOrder(account, {
        form: form({ contact_id: vipContact, total_amount: given.amount, notes: given.notes }),
        applyVip: given.apply, vip, canViewScoring: given.canView,
      }, now);
      const row = await getOrder(account, id);
      expect({ total: row?.total_amount, pct: row?.vip_discount_applied, notes: row?.notes }).toEqual(expected);
    });

    it("a VIP order saved twice through the form stays 180.00", async () => {
      const id = await saveOrder(account, { form: form({ contact_id: vipContact, total_amount: "200" }), applyVip: true, vip, canViewScoring: true }, now);
      for (let i = 0; i < 2; i++) {
        const row = (await getOrder(account, id))!;
        const shown = amountBeforeDiscount(row.total_amount, row.vip_discount_applied);
        expect(shown).toBe(200);
        await saveOrder(account, {
          editing: row, form: form({ contact_id: vipContact, total_amount: shown, notes: row.notes ?? "" }), applyVip: true, vip, canViewScoring: true,
        }, now);
      }
      const row = await getOrder(account, id);
      expect([row?.total_amount, row?.vip_discount_applied, row?.notes]).toEqual([180, 10, "[VIP:-10%]"]);
    });

    // An order typed in without a number was "—" on the orders page and a piece of its id on shipping.
    it("a new order without a number takes the account's next order number; a typed one and an edit keep theirs", async () => {
      const numbered = await insertUser("orders-numbered");
      const save = (over: Partial<OrderForm>, editing?: Awaited<ReturnType<typeof getOrder>>) =>
        saveOrder(numbered, { editing: editing ?? undefined, form: form(over), applyVip: false, vip, canViewScoring: false }, now);
      const first = await save({ order_number: "" });
      const typed = await save({ order_number: "PORTAL/17" });
      const second = await save({ order_number: "  " });
      const year = now.getFullYear();
      const numberOf = async (id: string) => (await getOrder(numbered, id))?.order_number;
      expect([await numberOf(first), await numberOf(typed), await numberOf(second)]).toEqual([`ZAM/001/${year}`, "PORTAL/17", `ZAM/002/${year}`]);
      await save({ order_number: `ZAM/001/${year}`, customer_name: "Zmieniony" }, await getOrder(numbered, first));
      expect(await numberOf(first)).toBe(`ZAM/001/${year}`);
      expect(orderName({ id: "1e67fbef-0000", order_number: null })).toBe("1e67fbef");
    });

    it("refuses a blank customer, an amount that does not parse and another account's contact, writing nothing", async () => {
      const stranger = await insertContact(await insertUser("vip-stranger"));
      const before = (await query("SELECT COUNT(*) AS n FROM orders WHERE user_id = ?", [account]))[0].n;
      const bad: [Partial<OrderForm>, string][] = [
        [{ customer_name: "   " }, "orders.errors.customerRequired"],
        [{ total_amount: "12abc" }, "orders.errors.amountInvalid"],
        [{ total_amount: "" }, "orders.errors.amountInvalid"],
        [{ contact_id: stranger }, "orders.errors.contactUnknown"],
      ];
      for (const [over, key] of bad) {
        await expect(saveOrder(account, { form: form(over), applyVip: false, vip, canViewScoring: true }, now)).rejects.toThrow(key);
      }
      expect((await query("SELECT COUNT(*) AS n FROM orders WHERE user_id = ?", [account]))[0].n).toBe(before);
    });

    it("a viewer may not save and an edit of another account's order changes nothing", async () => {
      const viewer = await insertUser("vip-viewer", "viewer");
      await expect(saveOrder(viewer, { form: form({}), applyVip: false, vip, canViewScoring: false }, now)).rejects.toThrow("common.notAllowed");
      const theirs = await insertOrder(await insertUser("vip-owner"), { customer_name: "Cudzy" });
      const editing = { id: theirs, currency: "PLN", fx_rate: null, fx_rate_date: null };
      await expect(saveOrder(account, { editing, form: form({}), applyVip: false, vip, canViewScoring: true }, now)).rejects.toThrow("orders.errors.notFound");
      expect((await query("SELECT customer_name FROM orders WHERE id = ?", [theirs]))[0].customer_name).toBe("Cudzy");
    });
  });

  describe("exchange-rate snapshot", () => {
    const none: VipData = { percent: 10 };
    it("takes the last business day's EUR rate, keeps it on a re-save and clears it for PLN", async () => {
      const account = await insertUser("fx-admin");
      peer.routes.set(tablePath("A", "2026-05-26"), tableReply("A", "2026-05-26", { EUR: 4.2512 }));
      const id = await saveOrder(account, { form: form({ currency: "EUR", total_amount: 100 }), applyVip: false, vip: none, canViewScoring: false }, now);
      let row = (await getOrder(account, id))!;
      expect([row.fx_rate, row.fx_rate_date]).toEqual([4.2512, "2026-05-26"]);

      // a newer table appears; the order keeps the rate it was saved with
      await execute("UPDATE fx_rates SET rate_mid = 9.99 WHERE currency_code = 'EUR' AND rate_date = '2026-05-26'");
      await saveOrder(account, { editing: row, form: form({ currency: "EUR", total_amount: 120 }), applyVip: false, vip: none, canViewScoring: false }, now);
      row = (await getOrder(account, id))!;
      expect([row.total_amount, row.fx_rate, row.fx_rate_date]).toEqual([120, 4.2512, "2026-05-26"]);

      await saveOrder(account, { editing: row, form: form({ currency: "PLN", total_amount: 120 }), applyVip: false, vip: none, canViewScoring: false }, now);
      row = (await getOrder(account, id))!;
      expect([row.currency, row.fx_rate, row.fx_rate_date]).toEqual(["PLN", null, null]);
    });

    it("offline with no stored rate saves the order without one", async () => {
      const account = await insertUser("fx-offline");
      const id = await saveOrder(account, {
        form: form({ currency: "CHF", total_amount: 50 }), applyVip: false, vip: none, canViewScoring: false,
      }, new Date(2026, 0, 14, 9));
      const row = (await getOrder(account, id))!;
      expect([row.currency, row.fx_rate, row.fx_rate_date]).toEqual(["CHF", null, null]);
    });
  });

  describe("list and delete", () => {
    it("pages newest first across both stored time forms and searches every order of the account", async () => {
      const account = await insertUser("list-admin");
      await insertOrder(account, { customer_name: "Stary", created_at: "2026-05-02 09:00:00" });
      await insertOrder(account, { customer_name: "Nowszy", order_number: "ZAM/9", created_at: "2026-05-02T10:00:00.000Z" });
      await insertOrder(account, { customer_name: "Najnowszy", customer_contact: "biuro@x.pl", created_at: "2026-05-02 11:00:00" });
      await insertOrder(await insertUser("list-other"), { customer_name: "Cudzy", created_at: "2026-05-03 11:00:00" });
      const first = await listOrders(account, 1, 2);
      expect([first.total, first.rows.map((r) => r.customer_name)]).toEqual([3, ["Najnowszy", "Nowszy"]]);
      expect((await listOrders(account, 2, 2)).rows.map((r) => r.customer_name)).toEqual(["Stary"]);
      expect(await listOrders(account, 3, 2)).toEqual({ rows: [], total: 3, more: false });
      const found = async (text: string) => {
        const result = await listOrders(account, 1, 2, text);
        return [result.total, result.rows.map((r) => r.customer_name)];
      };
      expect(await found("zam/9")).toEqual([1, ["Nowszy"]]);
      expect(await found("  BIURO ")).toEqual([1, ["Najnowszy"]]);
      // On the second page of the list, found all the same; another account's order never.
      expect(await found("stary")).toEqual([1, ["Stary"]]);
      expect(await found("cudzy")).toEqual([0, []]);
      expect(await found("   ")).toEqual([3, ["Najnowszy", "Nowszy"]]);
    });

    it("finds an order beyond the first page of 50 by any letter's case and pages the matches", async () => {
      const account = await insertUser("search-admin");
      const oldest = await insertOrder(account, { customer_name: "ŁÓDZKA Drukarnia", order_number: "ZAM/2020/7", created_at: "2020-01-01 08:00:00" });
      for (let i = 0; i < 60; i++) {
        await insertOrder(account, { customer_name: `Hurtownia ${i}`, customer_contact: `hurt${i}@example.com`, created_at: `2021-01-01T00:00:${String(i).padStart(2, "0")}.000Z` });
      }
      expect((await listOrders(account, 1, 50)).rows.some((r) => r.id === oldest)).toBe(false);
      for (const text of ["łódzka", "DRUKARNIA", "zam/2020"]) {
        const result = await listOrders(account, 1, 50, text);
        expect([result.total, result.rows.map((r) => r.id)]).toEqual([1, [oldest]]);
      }
      const hurt = await listOrders(account, 2, 50, "HURT");
      expect([hurt.total, hurt.rows.length, hurt.rows[0].customer_name]).toEqual([60, 10, "Hurtownia 9"]);
      // A header's order covers every order, not the page shown; the search's count stops past the page.
      const byCustomer = async (direction: "asc" | "desc") =>
        (await listOrders(account, 1, 2, "", { key: "customer_name", direction })).rows.map((r) => r.customer_name);
      expect(await byCustomer("desc")).toEqual(["ŁÓDZKA Drukarnia", "Hurtownia 9"]);
      expect(await byCustomer("asc")).toEqual(["Hurtownia 0", "Hurtownia 1"]);
      expect(hurt.more).toBe(false);
      // The list carries the columns it shows; the export reads the whole orders of the page, in its order.
      expect(Object.keys(hurt.rows[0])).not.toContain("notes");
      const whole = await getOrdersByIds(account, [hurt.rows[1].id, oldest, hurt.rows[0].id]);
      expect(whole.map((r) => [r.customer_name, r.customer_contact])).toEqual([
        ["Hurtownia 8", "hurt8@example.com"], ["ŁÓDZKA Drukarnia", null], ["Hurtownia 9", "hurt9@example.com"],
      ]);
    });

    it("the contact picker finds the account's contacts by display name as the user types", async () => {
      const account = await insertUser("picker-admin");
      const firm = await insertContact(account, { company_name: "Śląska Spółka" });
      await insertContact(account, { company_name: "  ", contact_name: "Anna Nowak" });
      const theirs = await insertContact(await insertUser("picker-other"), { company_name: "Śląsk Obcy" });
      expect((await searchContactRefs(account, "")).choices.map((c) => c.name)).toEqual(["Anna Nowak", "Śląska Spółka"]);
      expect((await searchContactRefs(account, "ŚLĄSK")).choices).toEqual([{ id: firm, name: "Śląska Spółka", vip: 0 }]);
      expect((await searchContactRefs(account, "nowak")).choices).toHaveLength(1);
      expect(await getContactRef(account, firm)).toEqual({ id: firm, name: "Śląska Spółka", vip: 0 });
      expect(await getContactRef(account, theirs)).toBeNull();
    });

    it("the contact picker reads only the contacts it shows, along the index of display names", async () => {
      const account = await insertUser("picker-plans");
      await execute(
        `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600)
         INSERT INTO contacts (id, user_id, company_name, contact_name)
         SELECT 'picker-plan-' || i, ?, CASE WHEN i % 3 = 0 THEN NULL ELSE 'firma ' || (600 - i) END, 'Osoba ' || i FROM n`,
        [account]);
      const shown = (await searchContactRefs(account, "")).choices;
      // the display name without regard to case: every "firma …" before "Osoba …"
      expect([shown.length, shown[0].name, shown.every((c) => c.name.startsWith("firma "))]).toEqual([50, "firma 1", true]);
      expect((await searchContactRefs(account, "OSOBA 59")).choices.map((c) => c.name)).toEqual(["Osoba 591", "Osoba 594", "Osoba 597"]);
      await withAndWithoutStatistics(async (statistics) => {
        for (const text of ["", "f", "osoba 59"]) {
          const sent = await statementsOf(() => searchContactRefs(account, text));
          const plan = (await Promise.all(sent.map(([sql, params]) => planOf(sql, params)))).flat();
          const what = `${JSON.stringify(text)}, statistics: ${statistics}\n${plan.join("\n")}`;
          // never every contact of the account read, nor sorted by name for fifty of them
          expect(plan.filter((d) => /^SCAN c\b/.test(d)), what).toEqual([]);
          if (text === "osoba 59") {
            // a word few contacts hold: those few, from the trigram index
            expect(plan.some((d) => /^SCAN contacts_text VIRTUAL TABLE/.test(d)), what).toBe(true);
          } else if (text === "f") {
            // one letter: the newest contacts (here all of them, fewer than the bound) on the instant index, sorted
            expect(plan.some((d) => d.startsWith("SEARCH c USING INDEX idx_contacts_user_instant ")), what).toBe(true);
          } else {
            expect(plan.filter((d) => d.includes("TEMP B-TREE")), what).toEqual([]);
            expect(plan.some((d) => d.startsWith("SEARCH c USING INDEX idx_contacts_user_display_name ")), what).toBe(true);
          }
        }
      });
    });

    it("the contact picker finds a word's first holders by name wherever they sort, bounded: a common word's among the newest contacts, and says so", async () => {
      const account = await insertUser("picker-common");
      // By name: "Alfa" (held by names that sort first), "Omega" (too many holders to sort, every
      // one past the walk) and "Zeta" (few enough to sort, every one after all others); made in that order.
      const alfa = COMMON_WORD_WALK + 500;
      const omega = SORTED_CANDIDATES + 200;
      const zeta = FEW_CANDIDATES + 200;
      await execute(
        `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?)
         INSERT INTO contacts (id, user_id, company_name, created_at)
         SELECT 'picker-common-' || i, ?, CASE WHEN i <= ? THEN 'Alfa ' WHEN i <= ? THEN 'Omega ' ELSE 'Zeta ' END || printf('%06d', i),
                datetime('2026-01-01', '+' || i || ' minutes') FROM n`,
        [alfa + omega + zeta, account, alfa, alfa + omega]);
      const named = (word: string, first: number) => Array.from({ length: 50 }, (_, k) => `${word} ${String(first + k).padStart(6, "0")}`);
      const newestOmega = alfa + omega + zeta - SHORT_SEARCH_ROWS + 1;
      const cases = [
        // text, the names shown, how far it looked, the walk along the names, the trigram index read
        ["zeta", named("Zeta", alfa + omega + 1), null, false, true],
        ["ZETA 0", named("Zeta", alfa + omega + 1), null, false, true],
        ["alfa", named("Alfa", 1), null, true, false],
        ["omega", named("Omega", newestOmega), SHORT_SEARCH_ROWS, true, false],
      ] as const;
      for (const [text, names, newestOnly, walked, fromCandidates] of cases) {
        const sent = await statementsOf(() => searchContactRefs(account, text));
        const lists = sent.filter(([sql]) => sql.includes(" AS name"));
        const found = await searchContactRefs(account, text);
        expect([found.choices.map((c) => c.name), found.newestOnly, found.commonWord ?? false], text).toEqual([names, newestOnly, newestOnly !== null]);
        const plans = await Promise.all(lists.map(([sql, params]) => planOf(sql, params)));
        const what = `${text}\n${plans.map((p) => p.join("\n")).join("\n--\n")}`;
        // at most the bounded walk along the names, then the newest contacts along their index
        expect(lists[0][0].includes(`LIMIT ${COMMON_WORD_WALK}`), what).toBe(walked);
        expect(lists.length, what).toBe(newestOnly === null ? 1 : 2);
        expect(plans.some((p) => p.some((d) => /^SCAN contacts_text VIRTUAL TABLE/.test(d))), what).toBe(fromCandidates);
        if (newestOnly !== null) expect(plans[1].some((d) => /idx_contacts_user_instant/.test(d)) && !plans[1].some((d) => /^SCAN c\b/.test(d)), what).toBe(true);
      }
    }, 120_000);

    it("the contact picker searches one or two letters among the newest contacts only, by display name without regard to case, and says so", async () => {
      const account = await insertUser("picker-short");
      // The five oldest hold a q; the newest SHORT_SEARCH_ROWS do not, named in both letter cases.
      await execute(
        `WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ${SHORT_SEARCH_ROWS + 5})
         INSERT INTO contacts (id, user_id, company_name, created_at)
         SELECT 'picker-short-' || i, ?, CASE WHEN i <= 5 THEN 'Quorum ' || i WHEN i % 2 THEN 'firma ' || i ELSE 'Firma ' || i END,
                datetime('2026-01-01', '+' || i || ' minutes') FROM n`,
        [account]);
      const seen = async (text: string) => {
        const found = await searchContactRefs(account, text);
        return [found.choices.map((c) => c.name), found.newestOnly];
      };
      const firmsByName = Array.from({ length: SHORT_SEARCH_ROWS }, (_, k) => `${(k + 6) % 2 ? "firma" : "Firma"} ${k + 6}`)
        .sort((x, y) => (x.toLowerCase() < y.toLowerCase() ? -1 : 1));
      expect(await seen("q")).toEqual([[], SHORT_SEARCH_ROWS]);
      expect(await seen("F")).toEqual([firmsByName.slice(0, 50), SHORT_SEARCH_ROWS]);
      expect(await seen("quo")).toEqual([["Quorum 1", "Quorum 2", "Quorum 3", "Quorum 4", "Quorum 5"], null]);
      expect(await seen("")).toEqual([firmsByName.slice(0, 50), null]);
      await withAndWithoutStatistics(async (statistics) => {
        for (const text of ["q", "fi"]) {
          const sent = await statementsOf(() => searchContactRefs(account, text));
          const plan = (await Promise.all(sent.map(([sql, params]) => planOf(sql, params)))).flat();
          const what = `${JSON.stringify(text)}, statistics: ${statistics}\n${plan.join("\n")}`;
          // the newest contacts on the account's instant index, never every contact walked by name
          expect(plan.filter((d) => /^SCAN c\b/.test(d) || d.includes("idx_contacts_user_display_name")), what).toEqual([]);
          expect(plan.filter((d) => /^SEARCH c USING INDEX idx_contacts_user_instant \(user_id=\? AND <expr>>\?\)/.test(d)), what).toHaveLength(1);
        }
      });
      // The list's statement goes out at once, beside the question whether the bound cut: a key waits for one answer.
      const handle = await getDb();
      const select = handle.select;
      const events: string[] = [];
      handle.select = <T extends Row>(sql: string, params: SqlValue[]) => {
        const what = sql.includes("AS bounded") ? "bound" : "list";
        events.push(`${what} sent`);
        return select<T>(sql, params).finally(() => events.push(`${what} answered`));
      };
      try {
        await searchContactRefs(account, "fi");
      } finally {
        handle.select = select;
      }
      expect(events.slice(0, 2).sort()).toEqual(["bound sent", "list sent"]);
    }, 120_000);

    it("deletes the order with its lines and clears a template's link; another account's order stays", async () => {
      const account = await insertUser("del-admin");
      const order = await insertOrder(account);
      await execute("INSERT INTO order_items (id, order_id, quantity) VALUES (?, ?, 1)", [crypto.randomUUID(), order]);
      const template = crypto.randomUUID();
      await execute("INSERT INTO recurring_orders (id, user_id, order_id, frequency, next_due_date) VALUES (?, ?, ?, 'weekly', '2026-06-01')", [template, account, order]);
      await deleteOrder(account, order);
      expect(await query("SELECT id FROM order_items WHERE order_id = ?", [order])).toEqual([]);
      expect(await query("SELECT order_id FROM recurring_orders WHERE id = ?", [template])).toEqual([{ order_id: null }]);
      const foreign = await insertOrder(await insertUser("del-other"));
      await expect(deleteOrder(account, foreign)).rejects.toThrow("orders.errors.notFound");
      await expect(deleteOrder(await insertUser("del-viewer", "viewer"), foreign)).rejects.toThrow("common.notAllowed");
      expect(await query("SELECT id FROM orders WHERE id = ?", [foreign])).toEqual([{ id: foreign }]);
    });
  });

  describe("bulk actions and print jobs", () => {
    it("counts a row deleted meanwhile and another account's row as skipped, auditing only changed rows", async () => {
      const account = await insertUser("bulk-admin");
      const [a, b, gone] = [await insertOrder(account), await insertOrder(account), await insertOrder(account)];
      const foreign = await insertOrder(await insertUser("bulk-other"), { status: "new" });
      await execute("DELETE FROM orders WHERE id = ?", [gone]);
      const result = await runOrdersBulkAction(account, "status_change", [a, gone, b, foreign], "ready", now);
      expect(result).toEqual({ success: 2, skipped: 2, failed: 0 });
      const statuses = await query("SELECT id, status FROM orders WHERE id IN (?, ?, ?) ORDER BY status", [a, b, foreign]);
      expect(statuses.map((r) => r.status).sort()).toEqual(["new", "ready", "ready"]);
      const audit = await auditRows(account, "orders");
      expect(audit.map((r) => r.record_id).sort()).toEqual([a, b].sort());
      expect(JSON.parse(audit[0].changed_fields!)).toEqual([{ field: "status", oldValue: null, newValue: "ready" }]);

      const deleted = await runOrdersBulkAction(account, "delete", [a, foreign], "ready", now);
      expect(deleted).toEqual({ success: 1, skipped: 1, failed: 0 });
      expect(await query("SELECT id FROM orders WHERE id IN (?, ?)", [a, foreign])).toEqual([{ id: foreign }]);
      await expect(runOrdersBulkAction(account, "status_change", [b], "shipped", now)).rejects.toThrow("orders.errors.statusInvalid");
    });

    it("queues a job with the notes, the first line's model and the order link; moves only a new order on", async () => {
      const account = await insertUser("job-admin");
      const [first, second] = [await insertModel(account, "Zzz later"), await insertModel(account, "Aaa first by name")];
      const withLines = await insertOrder(account, { customer_name: "Drukarnia", order_number: "ZAM/7", status: "new" });
      await execute("INSERT INTO order_items (id, order_id, model_id, position) VALUES (?, ?, ?, 2), (?, ?, ?, 1)", [
        crypto.randomUUID(), withLines, second, crypto.randomUUID(), withLines, first,
      ]);
      const running = await insertOrder(account, { customer_name: "Bez linii", status: "in_progress" });
      const cases: [string, string, string | null, string][] = [
        [withLines, `order_id: ${withLines} | Drukarnia | ZAM/7`, first, "in_progress"],
        [running, `order_id: ${running} | Bez linii | `, null, "in_progress"],
      ];
      for (const [orderId, notes, model, status] of cases) {
        const jobId = await createPrintJobFromOrder(account, orderId, now);
        const [job] = await query("SELECT user_id, model_id, quantity, status, notes, order_id FROM print_jobs WHERE id = ?", [jobId]);
        expect(job).toEqual({ user_id: account, model_id: model, quantity: 1, status: "queued", notes, order_id: orderId });
        expect((await getOrder(account, orderId))?.status).toBe(status);
      }
      const foreign = await insertOrder(await insertUser("job-other"));
      await expect(createPrintJobFromOrder(account, foreign, now)).rejects.toThrow("orders.errors.notFound");
      expect(await query("SELECT id FROM print_jobs WHERE order_id = ?", [foreign])).toEqual([]);
    });
  });
});
