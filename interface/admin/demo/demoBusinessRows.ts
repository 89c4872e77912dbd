// Rows of the sample farm's business: orders, production orders, sales,
// documents with their lines and payments, costs and marketplace listings.
import { roundMoney } from "../../shell/money";
import type { DemoClock } from "./demoClock";
import { computeDocumentLines, type DocumentItemInput } from "../../finance/documentTotals";
import { DOCUMENTS, LISTINGS, ORDERS, PRODUCTION_ORDERS, SALES, type DemoDocument } from "./demoBusiness";
import { CONTACTS } from "./demoFarm";
import { CONTACT_DETAILS, modelId, printerId } from "./demoFarmRows";
import { MARKETPLACE_ACCOUNTS, OPERATING_COSTS, PAYMENTS } from "./demoOperations";
import type { DemoRow } from "./demoRow";

const contactById = new Map(CONTACTS.map((c) => [c[0], c]));
const SALE_VAT_RATE = 23;

/** The contact behind a customer name: the company of that name, with two known aliases. */
export function contactForCustomer(customer: string): string | null {
  if (customer.startsWith("FabLab")) return "demo_contact_fablab";
  if (customer === "eBay Customer") return "demo_contact_printops";
  return CONTACTS.find((c) => c[2] === customer)?.[0] ?? null;
}

const pln = (clock: DemoClock) => ({ currency: "PLN", fx_rate: 1, fx_rate_date: clock.today });

export function businessRows(userId: string, clock: DemoClock): DemoRow[] {
  const stamped = { created_at: clock.now, updated_at: clock.now };
  // Orders, production orders and documents are stamped by the column default when their pages add them.
  const defaulted = { created_at: clock.stamp, updated_at: clock.stamp };
  const rows: DemoRow[] = [];
  for (const [id, number, customer, contact, status, priority, amount, dueIn, notes] of ORDERS) {
    const contactId = contactForCustomer(customer);
    const address = contact === "e-mail" && contactId ? CONTACT_DETAILS[contactId][1] : contact;
    rows.push({
      table: "orders",
      values: {
        id, user_id: userId, order_number: number, customer_name: customer, customer_contact: address, contact_id: contactId,
        status, priority, total_amount: amount, due_date: clock.dateAt(-dueIn, 12), notes, vip_discount_applied: 0,
        ...pln(clock), ...defaulted,
      },
    });
  }
  for (const [id, order, model, printer, quantity, status, priority, startDay, startHour, endDay, endHour, external, notes] of PRODUCTION_ORDERS) {
    const start = clock.at(startDay, startHour);
    const end = clock.at(endDay, endHour);
    rows.push({
      table: "production_orders",
      values: {
        id, user_id: userId, order_id: order, model_id: modelId(model), printer_id: printerId(printer), quantity, status, priority,
        scheduled_start: start, scheduled_end: end, actual_start: status === "planned" ? null : start,
        actual_end: status === "finished" ? end : null, external_cost: external, external_cost_currency: "PLN",
        external_cost_fx_rate: 1, external_cost_fx_rate_date: clock.today, notes, ...defaulted,
      },
    });
  }
  for (const [id, model, customer, channel, quantity, unitPrice, unitCost, daysAgo] of SALES) {
    const total = roundMoney(quantity * unitPrice);
    const totalCost = roundMoney(quantity * unitCost);
    const net = roundMoney(total / 1.23);
    const profit = roundMoney(total - totalCost);
    rows.push({
      table: "sales",
      values: {
        id, user_id: userId, model_id: modelId(model), customer_name: customer, channel, quantity, unit_price: unitPrice,
        total_price: total, unit_cost: unitCost, total_cost: totalCost, profit, vat_rate: SALE_VAT_RATE, net_price: net,
        vat_amount: roundMoney(total - net), gross_price: total, margin_percent: total === 0 ? 0 : roundMoney((profit / total) * 100),
        sold_at: clock.at(daysAgo, 15), contact_id: contactForCustomer(customer), ...pln(clock), created_at: clock.now,
      },
    });
  }
  rows.push(...documentRows(userId, clock));
  for (const [id, category, amount, description, daysAgo] of OPERATING_COSTS) {
    rows.push({
      table: "operating_costs",
      values: { id, user_id: userId, category, amount, description, cost_date: clock.dateAt(daysAgo, 12), created_at: clock.now },
    });
  }
  for (const [id, platform, label, marketplace] of MARKETPLACE_ACCOUNTS) {
    rows.push({
      table: "marketplace_accounts",
      values: {
        id, user_id: userId, platform, account_label: label, client_id: "demo-client-id", client_secret: null, access_token: null,
        refresh_token: null, marketplace_id: marketplace, metadata_json: JSON.stringify({ mode: "demo", screenshots: true }),
        is_active: 1, ...stamped,
      },
    });
  }
  for (const [id, account, model, platform, externalId, title, price, quantity, status, sync] of LISTINGS) {
    const currency = platform === "etsy" || platform === "ebay" ? "EUR" : "PLN";
    rows.push({
      table: "marketplace_listings",
      values: {
        id, user_id: userId, account_id: account, model_id: modelId(model), platform, external_id: externalId,
        external_url: `https://shop.example.com/${platform}/${externalId}`, title,
        description_pl: `${title}. Oferta demonstracyjna z realnym stockiem i cennikiem.`,
        description_en: `${title}. Demo listing with stock and pricing data.`,
        description_de: `${title}. Demo-Angebot mit Bestand und Preisen.`,
        active_language: "pl", category_external_id: "demo-category", price, currency, listing_currency: currency, quantity,
        condition: "NEW", status, sync_status: sync, last_synced_at: sync === "synced" ? clock.at(0, 6) : null,
        metadata_json: JSON.stringify({ source: "demo_seed" }), ...stamped,
      },
    });
  }
  return rows;
}

/** A document's one line: what its sale sold, at the sale's gross price, or the line the table names. */
export function documentItem(doc: DemoDocument): DocumentItemInput {
  const [id, , , , , , saleId, , , model, description, quantity, unitNet, rate] = doc;
  if (saleId) {
    const sale = SALES.find((s) => s[0] === saleId);
    if (!sale) throw new Error(`Demo document ${id} names no demo sale`);
    const [, saleModel, , , pieces, unitPrice] = sale;
    return { description, model_id: modelId(saleModel), quantity: pieces, unit: "szt.", unit_gross_price: unitPrice, vat_rate: SALE_VAT_RATE };
  }
  if (model === null || quantity === null || unitNet === null || rate === null) throw new Error(`Demo document ${id} names no line`);
  return { description, model_id: modelId(model), quantity, unit: "szt.", unit_net_price: unitNet, vat_rate: rate };
}

function documentRows(userId: string, clock: DemoClock): DemoRow[] {
  const rows: DemoRow[] = [];
  DOCUMENTS.forEach((doc, index) => {
    const [id, type, number, status, contactId, order, sale, issued, dueIn, , description, , , , ksefStatus, ksefNumber] = doc;
    const contact = contactById.get(contactId)!;
    const item = documentItem(doc);
    // Lines and totals by the rule every document is written by.
    const { lines: [line], totals } = computeDocumentLines([item]);
    const issueDate = clock.dateAt(issued, 10);
    rows.push({
      table: "documents",
      values: {
        id, user_id: userId, doc_type: type, doc_number: number, status, issue_date: issueDate, sale_date: issueDate,
        due_date: clock.dateAt(-dueIn, 10), payment_method: "transfer", counterparty_name: contact[2],
        counterparty_nip: CONTACT_DETAILS[contactId][3], counterparty_address: "ul. Demo 12", counterparty_city: contact[3],
        counterparty_postal: "00-000", supplier_id: contactId, order_id: order, sale_id: sale,
        ...totals, delivery_status: type === "WZ" ? "ready_to_ship" : null,
        notes: `Demo document for user-guide screenshots: ${description}.`, ksef_status: ksefStatus ?? "draft",
        ksef_number: ksefNumber, ksef_accepted_at: ksefStatus === "accepted" ? clock.at(issued, 12) : null,
        ...pln(clock), created_at: clock.stampAt(issued, 9), updated_at: clock.stamp,
      },
    });
    rows.push({
      table: "document_items",
      values: {
        id: `demo_doc_item_${index + 1}`, document_id: id, position: 1, description, model_id: line.model_id, quantity: line.quantity,
        unit: line.unit, unit_net_price: line.unit_net_price, vat_rate: line.vat_rate, net_amount: line.net_amount,
        vat_amount: line.vat_amount, gross_amount: line.gross_amount,
      },
    });
  });
  for (const [id, invoice, amount, method, daysAgo, notes] of PAYMENTS) {
    rows.push({
      table: "payments",
      values: {
        id, user_id: userId, invoice_id: invoice, amount, payment_method: method, payment_date: clock.dateAt(daysAgo, 12),
        registered_by: "demo", notes, created_at: clock.now,
      },
    });
  }
  return rows;
}
