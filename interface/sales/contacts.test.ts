import { describe, expect, it } from "vitest";
import { execute, query } from "../shell/data";
import { hostAvailable, quorvaneBinary } from "../shell/testing/headlessHost";
import { insertUser } from "../shell/testing/testDb";
import {
  NEW_CONTACT_FORM, anonymizeContact, contactFormOf, deleteContact, runContactsBulkDelete, saveContact, type ContactForm, type ContactRow,
} from "./contacts";
import { listContacts } from "./contactsList";
import { auditRows, insertContact, insertOrder, useSuiteHost } from "./testing/salesRows";

const now = new Date("2026-05-27T10:00:00.000Z");
const form = (over: Partial<ContactForm>): ContactForm => ({ ...NEW_CONTACT_FORM, ...over });

describe.skipIf(!hostAvailable())(`contacts in the database (needs ${quorvaneBinary()})`, () => {
  useSuiteHost();

  it("anonymises a contact with its orders and sales in one go, leaving other contacts' rows alone", async () => {
    const account = await insertUser("gdpr");
    const id = "3f9c2a1b-7d4e-4c1a-9b2f-0a1b2c3d4e5f";
    await insertContact(account, {
      type: "supplier", company_name: "Jan Kowalski Druk", contact_name: "Jan Kowalski", email: "jan@example.com", phone: "+48 600 100 200",
      nip: "5260250274", street: "Długa 1", postal_code: "00-001", city: "Warszawa", country: "Polska", notes: "tajne", tags: "vip",
      source: "Allegro", total_orders: 3, total_revenue: 150, last_order_at: "2026-05-01T10:00:00.000Z",
    }, id);
    const other = await insertContact(account, { contact_name: "Inny" });
    const order = await insertOrder(account, {
      contact_id: id, customer_name: "Jan Kowalski", customer_contact: "jan@example.com", customer_email: "jan@example.com",
      shipping_address: "Długa 1, Warszawa",
    });
    const otherOrder = await insertOrder(account, { contact_id: other, customer_name: "Inny", customer_contact: "inny@example.com" });
    await execute("INSERT INTO sales (id, user_id, contact_id, customer_name) VALUES (?, ?, ?, ?), (?, ?, ?, ?)", [
      "s-gdpr-1", account, id, "Jan Kowalski", "s-gdpr-2", account, other, "Inny",
    ]);

    expect(await anonymizeContact(account, id, now)).toBe("ANONYMIZED_3F9C2A1B");
    const [c] = await query<ContactRow>("SELECT * FROM contacts WHERE id = ?", [id]);
    expect(c).toMatchObject({
      company_name: "ANONYMIZED_3F9C2A1B", contact_name: "ANONYMIZED_3F9C2A1B", email: null, phone: null, nip: null, street: null,
      postal_code: null, city: null, notes: null, tags: null, type: "supplier", country: "Polska", source: "Allegro", total_orders: 3,
      total_revenue: 150, last_order_at: "2026-05-01T10:00:00.000Z", updated_at: now.toISOString(),
    });
    expect(await query("SELECT id, customer_name, customer_contact, customer_email, shipping_address FROM orders WHERE id IN (?, ?) ORDER BY customer_name", [order, otherOrder])).toEqual([
      { id: order, customer_name: "ANONYMIZED_3F9C2A1B", customer_contact: null, customer_email: null, shipping_address: null },
      { id: otherOrder, customer_name: "Inny", customer_contact: "inny@example.com", customer_email: null, shipping_address: null },
    ]);
    expect(await query("SELECT id, customer_name FROM sales WHERE user_id = ? ORDER BY id", [account])).toEqual([
      { id: "s-gdpr-1", customer_name: "ANONYMIZED_3F9C2A1B" }, { id: "s-gdpr-2", customer_name: "Inny" },
    ]);
    const intruder = await insertUser("gdpr-intruder");
    await expect(anonymizeContact(intruder, other, now)).rejects.toThrow("contacts.errors.notFound");
    expect((await query("SELECT contact_name FROM contacts WHERE id = ?", [other]))[0].contact_name).toBe("Inny");
  });

  it("saves new and edited contacts with the postal code typed, keeping the country the form does not show", async () => {
    const account = await insertUser("contact-save");
    const id = await saveContact(account, null, form({ company_name: "  Drukarnia Wars  ", email: "biuro@wars.pl", tags: " " }), now);
    let [row] = await query<ContactRow>("SELECT * FROM contacts WHERE id = ?", [id]);
    expect(row).toMatchObject({ type: "customer", company_name: "Drukarnia Wars", contact_name: null, tags: null, country: "Polska", postal_code: null, total_orders: 0 });

    await execute("UPDATE contacts SET postal_code = '30-001', country = 'Niemcy' WHERE id = ?", [id]);
    [row] = await query<ContactRow>("SELECT * FROM contacts WHERE id = ?", [id]);
    expect(contactFormOf(row).postal_code).toBe("30-001");
    await saveContact(account, row, { ...contactFormOf(row), contact_name: "Piotr", city: "Kraków" }, now);
    [row] = await query<ContactRow>("SELECT * FROM contacts WHERE id = ?", [id]);
    expect(row).toMatchObject({ contact_name: "Piotr", city: "Kraków", postal_code: "30-001", country: "Niemcy", updated_at: now.toISOString() });
    await saveContact(account, row, { ...contactFormOf(row), postal_code: " 31-002 " }, now);
    expect((await query("SELECT postal_code, country FROM contacts WHERE id = ?", [id]))[0]).toEqual({ postal_code: "31-002", country: "Niemcy" });
    const typed = await saveContact(account, null, form({ contact_name: "Ola", street: "Polna 2", postal_code: "80-001", city: "Gdańsk" }), now);
    expect((await query("SELECT street, postal_code, city, country FROM contacts WHERE id = ?", [typed]))[0]).toEqual({ street: "Polna 2", postal_code: "80-001", city: "Gdańsk", country: "Polska" });

    const bad: [Partial<ContactForm>, string][] = [
      [{ company_name: " ", contact_name: "" }, "contacts.errors.nameRequired"],
      [{ contact_name: "X", email: "not an address" }, "contacts.errors.emailInvalid"],
      [{ contact_name: "X", type: "vendor" }, "contacts.errors.typeInvalid"],
    ];
    for (const [over, key] of bad) await expect(saveContact(account, null, form(over), now)).rejects.toThrow(key);
    await expect(saveContact(await insertUser("contact-intruder"), row, form({ contact_name: "Haker" }), now)).rejects.toThrow("contacts.errors.notFound");
    await expect(saveContact(await insertUser("contact-viewer", "viewer"), null, form({ contact_name: "V" }), now)).rejects.toThrow("common.notAllowed");
    expect((await listContacts(account, 1, 50)).rows.map((c) => c.contact_name).sort()).toEqual(["Ola", "Piotr"]);
  });

  it("deletes one or many, skipping another account's contact, and audits only the deleted", async () => {
    const account = await insertUser("contact-del");
    const [a, b, c] = [await insertContact(account), await insertContact(account), await insertContact(account)];
    const order = await insertOrder(account, { contact_id: a });
    const foreign = await insertContact(await insertUser("contact-del-other"));
    expect(await runContactsBulkDelete(account, [a, foreign, b])).toEqual({ success: 2, skipped: 1, failed: 0 });
    expect((await auditRows(account, "contacts")).map((r) => [r.record_id, r.operation]).sort()).toEqual([[a, "delete"], [b, "delete"]].sort());
    expect((await query("SELECT contact_id FROM orders WHERE id = ?", [order]))[0].contact_id).toBeNull();
    await deleteContact(account, c);
    await expect(deleteContact(account, c)).rejects.toThrow("contacts.errors.notFound");
    expect(await query("SELECT id FROM contacts WHERE id = ?", [foreign])).toEqual([{ id: foreign }]);
  });
});
