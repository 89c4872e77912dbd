// Writes a big farm into a stopped host's quorvane.db for one account: printers,
// filaments and models, print jobs, customer and production orders, documents
// with their lines, payments and quote details, sales from stock, contacts with
// their scores, and printer telemetry samples. Straight into
// SQLite with prepared statements in one transaction per table.

const MATERIALS = ["PLA", "PETG", "ABS", "ASA", "TPU", "PA-CF"];
const STATUSES = ["queued", "printing", "finished", "archived"];
const DOC_TYPES = [["FV", 50], ["PZ", 10], ["WZ", 10], ["RW", 10], ["PW", 10], ["PRO", 5], ["QUOTE", 5]];
const DAY = 86_400_000;
const CITIES = ["Warszawa", "Kraków", "Łódź", "Wrocław", "Poznań", "Gdańsk", "Szczecin", "Bydgoszcz", "Lublin", "Białystok", "Katowice", "Gdynia"];
const CONTACT_TYPES = ["customer", "customer", "customer", "customer", "customer", "customer", "supplier", "supplier", "partner", "other"];

/**
 * The sizes of a farm whose big tables hold `rows` rows (its contacts `contacts`), with `telemetry` printer
 * samples; `vipContacts` contacts (the first ones) scored VIP, or, when 0, a quarter of the customers.
 */
export function farmSizes(rows, telemetry = 1_000_000, contacts = rows, vipContacts = 0) {
  return {
    printers: 100, filaments: 5_000, models: 5_000, jobs: rows, orders: rows, productionOrders: rows, documents: rows, sales: rows, contacts, telemetry,
    vipContacts: Math.min(vipContacts, contacts),
  };
}

const isoAt = (ms) => new Date(ms).toISOString();
const dateAt = (ms) => isoAt(ms).slice(0, 10);

/** Seeds `db` (better-sqlite3, schema made) for `userId`; answers the seconds each table took. */
export function seedFarm(db, userId, sizes, now = Date.now()) {
  db.pragma("foreign_keys = OFF");
  db.pragma("journal_mode = WAL");
  db.pragma("synchronous = OFF");
  // A page cache that holds a big table and its indexes: a million rows written in one transaction
  // would otherwise spill their pages to the WAL again and again.
  db.pragma("cache_size = -1048576");
  const took = {};
  const table = (name, fill) => {
    const t0 = Date.now();
    db.transaction(fill)();
    took[name] = (Date.now() - t0) / 1000;
  };
  const start = now - 2 * 365 * DAY;
  const spread = (i, n) => start + Math.floor((i / n) * (now - start - DAY));

  const printer = (i) => `printer-${i}`;
  const filament = (i) => `filament-${i}`;
  const model = (i) => `model-${i}`;
  const order = (i) => `order-${i}`;
  table("printers", () => {
    const add = db.prepare(`INSERT INTO printers (id, user_id, name, brand, model, power_w, status, purchase_price, expected_lifetime_h, created_at)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`);
    for (let i = 0; i < sizes.printers; i++) {
      add.run(printer(i), userId, `Drukarka ${String(i).padStart(3, "0")}`, ["Prusa", "Bambu Lab", "Creality"][i % 3], ["MK4", "X1C", "K1"][i % 3],
        120 + (i % 5) * 40, ["free", "printing", "offline"][i % 3], 3000 + i * 10, 5000, isoAt(spread(i, sizes.printers)));
    }
  });
  table("filaments", () => {
    const add = db.prepare(`INSERT INTO filaments (id, user_id, name, brand, material, color, weight_initial_g, weight_current_g, purchase_price,
      purchase_date, notes, color_mode, color_primary, is_abrasive, requires_drying, density_g_cm3, created_at, updated_at)
      VALUES (?, ?, ?, ?, ?, ?, 1000, ?, ?, ?, ?, 'solid', ?, ?, ?, 1.24, ?, ?)`);
    for (let i = 0; i < sizes.filaments; i++) {
      const material = MATERIALS[i % MATERIALS.length];
      const at = isoAt(spread(i, sizes.filaments));
      add.run(filament(i), userId, `${material} ${["Czarny", "Biały", "Czerwony", "Niebieski"][i % 4]} ${i}`, ["Prusament", "Bambu", "Devil Design"][i % 3],
        material, ["czarny", "biały", "czerwony", "niebieski"][i % 4], 50 + (i * 37) % 950, 69 + (i % 40), dateAt(spread(i, sizes.filaments)),
        `Szpula ${i}: ${"uwagi o przechowywaniu i suszeniu ".repeat(3)}`, `#${((i * 2654435761) >>> 8).toString(16).padStart(6, "0").slice(0, 6)}`,
        material.includes("CF") ? 1 : 0, material.startsWith("PA") ? 1 : 0, at, at);
    }
  });
  table("models", () => {
    const add = db.prepare(`INSERT INTO models (id, user_id, name, sku, category, description, default_price, notes, stl_path, stl_filename, created_at, updated_at)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?, NULL, NULL, ?, ?)`);
    for (let i = 0; i < sizes.models; i++) {
      const at = isoAt(spread(i, sizes.models));
      add.run(model(i), userId, `Model ${i} ${["uchwyt", "obudowa", "figurka", "zębatka"][i % 4]}`, `SKU-${String(i).padStart(5, "0")}`,
        ["Dom", "Warsztat", "Zabawki", "Części"][i % 4], `Opis modelu ${i}. ${"Wytrzymały wydruk do codziennego użytku. ".repeat(4)}`,
        10 + (i % 200), `Notatki ${i}`, at, at);
    }
  });
  table("print_jobs", () => {
    const add = db.prepare(`INSERT INTO print_jobs (id, user_id, model_id, printer_id, filament_id, quantity, filament_used_g, duration_minutes,
      filament_cost, electricity_cost, labor_cost, total_cost, unit_cost, min_price, catalog_price, status, failed, notes, created_at, updated_at, finished_at)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, ?, ?, ?, ?)`);
    for (let i = 0; i < sizes.jobs; i++) {
      const at = spread(i, sizes.jobs);
      const status = STATUSES[i % 4];
      const quantity = 1 + (i % 5);
      add.run(`job-${i}`, userId, model(i % sizes.models), printer(i % sizes.printers), filament(i % sizes.filaments), quantity, 20 + (i % 300),
        30 + (i % 600), 2.5, 0.8, 5, 8.3 * quantity, 8.3, 12, 20, status, i % 10 === 0 ? "Klient prosi o szybką realizację" : null,
        isoAt(at), isoAt(at), status === "finished" ? isoAt(at + 3_600_000) : null);
    }
  });
  table("orders", () => {
    // Orders belong to customers (contacts) as the scoring finds them: some paid.
    const add = db.prepare(`INSERT INTO orders (id, user_id, order_number, customer_name, customer_contact, contact_id, status, priority, total_amount, due_date,
      notes, payment_status, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, 'normal', ?, ?, ?, ?, ?, ?)`);
    for (let i = 0; i < sizes.orders; i++) {
      const at = spread(i, sizes.orders);
      add.run(order(i), userId, i % 20 === 0 ? null : `ZAM/${2024 + Math.floor(i / (sizes.orders / 2 + 1))}/${String(i).padStart(6, "0")}`, `Klient ${i % 3000}`,
        `klient${i % 3000}@example.com`, sizes.contacts ? `contact-${(i * 7) % sizes.contacts}` : null, ["new", "in_progress", "completed", "shipped"][i % 4],
        50 + (i % 500), dateAt(at + 14 * DAY), null, i % 3 === 0 ? "paid" : null, isoAt(at), isoAt(at));
    }
  });
  table("production_orders", () => {
    const add = db.prepare(`INSERT INTO production_orders (id, user_id, order_id, model_id, printer_id, quantity, status, priority, scheduled_start, scheduled_end, notes, created_at, updated_at)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`);
    for (let i = 0; i < sizes.productionOrders; i++) {
      const at = spread(i, sizes.productionOrders);
      add.run(`po-${i}`, userId, order(i % sizes.orders), model(i % sizes.models), i % 3 === 0 ? null : printer(i % sizes.printers), 1 + (i % 10),
        ["planned", "in_progress", "finished", "cancelled"][i % 4], ["low", "normal", "high", "urgent"][i % 4], isoAt(at + DAY), isoAt(at + 2 * DAY),
        null, isoAt(at), isoAt(at));
    }
  });
  table("documents", () => {
    const add = db.prepare(`INSERT INTO documents (id, user_id, doc_type, doc_number, status, issue_date, sale_date, due_date, counterparty_name, counterparty_nip,
      counterparty_address, counterparty_city, counterparty_postal, total_net, total_vat, total_gross, order_id, notes, created_at, updated_at)
      VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)`);
    const line = db.prepare(`INSERT INTO document_items (id, document_id, position, description, quantity, unit, unit_net_price, vat_rate, net_amount, vat_amount, gross_amount)
      VALUES (?, ?, 1, ?, 1, 'szt.', ?, 23, ?, ?, ?)`);
    const quote = db.prepare(`INSERT INTO quote_details (quote_id, printer_name, filament_name, filament_used_g, duration_minutes, quantity, total_cost, unit_cost,
      suggested_unit_price, unit_gross_price, validity_days, valid_until) VALUES (?, 'Drukarka 001', 'PLA Czarny', ?, ?, 1, ?, ?, ?, ?, 14, ?)`);
    const pay = db.prepare(`INSERT INTO payments (id, user_id, invoice_id, amount, payment_method, payment_date, registered_by) VALUES (?, ?, ?, ?, 'bank_transfer', ?, ?)`);
    const weights = DOC_TYPES.flatMap(([type, w]) => Array(w / 5).fill(type));
    for (let i = 0; i < sizes.documents; i++) {
      const at = spread(i, sizes.documents);
      const type = weights[i % weights.length];
      const id = `doc-${i}`;
      const net = 100 + (i % 900);
      const gross = Math.round(net * 123) / 100;
      add.run(id, userId, type, `${type}/${String(i).padStart(6, "0")}/${dateAt(at).slice(0, 4)}`, type === "QUOTE" || type === "PRO" ? "issued" : ["issued", "paid", "issued", "issued"][i % 4],
        dateAt(at), dateAt(at), type === "FV" || type === "PRO" ? dateAt(at + 14 * DAY) : null, `Kontrahent ${i % 2000} sp. z o.o.`, String(5250000000 + (i % 2000)),
        `ul. Przemysłowa ${i % 200}`, ["Warszawa", "Kraków", "Gdańsk"][i % 3], "00-001", net, gross - net, gross, order(i % sizes.orders), null, isoAt(at), isoAt(at));
      line.run(`${id}-1`, id, `Wydruk 3D ${i}`, net, net, gross - net, gross);
      if (type === "QUOTE") quote.run(id, 20 + (i % 300), 30 + (i % 600), net * 0.6, net * 0.6, net, gross, dateAt(at + 14 * DAY));
      if (type === "FV" && i % 3 === 0) pay.run(`pay-${i}`, userId, id, Math.round(gross * 50) / 100, dateAt(at + 7 * DAY), userId);
    }
  });
  table("sales", () => {
    const add = db.prepare(`INSERT INTO sales (id, user_id, model_id, customer_name, channel, quantity, unit_price, total_price, unit_cost, total_cost, profit,
      sold_at, notes, vat_rate, net_price, vat_amount, gross_price, margin_percent, currency) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 23, ?, ?, ?, ?, 'PLN')`);
    for (let i = 0; i < sizes.sales; i++) {
      const [quantity, price, cost] = [1 + (i % 5), 20 + (i % 80), 8 + (i % 30)];
      const [total, totalCost] = [quantity * price, quantity * cost];
      const net = Math.round((total / 1.23) * 100) / 100;
      // Both stored forms of the sale's instant, as the register meets them.
      const at = spread(i, sizes.sales);
      add.run(`sale-${i}`, userId, i % 7 === 0 ? null : model(i % sizes.models), i % 9 === 0 ? null : `Klient ${i % 3000}`, ["Allegro", "Etsy", "B2B", null][i % 4],
        quantity, price, total, cost, totalCost, total - totalCost, i % 2 ? isoAt(at) : isoAt(at).slice(0, 19).replace("T", " "), i % 10 === 0 ? `Notatka ${i}` : null,
        net, Math.round((total - net) * 100) / 100, total, Math.round(((total - totalCost) / total) * 10000) / 100);
    }
  });
  table("contacts", () => {
    const add = db.prepare(`INSERT INTO contacts (id, user_id, type, company_name, contact_name, email, phone, nip, street, postal_code, city, country, tags,
      source, total_orders, total_revenue, last_order_at, notes, created_at, updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 'Polska', ?, ?, ?, ?, ?, ?, ?, ?)`);
    // Customer scoring scores the customers.
    const score = db.prepare(`INSERT INTO customer_scores (id, contact_id, user_id, score, tier, order_count, total_revenue) VALUES (?, ?, ?, ?, ?, ?, ?)`);
    for (let i = 0; i < sizes.contacts; i++) {
      const at = isoAt(spread(i, sizes.contacts));
      const type = CONTACT_TYPES[i % CONTACT_TYPES.length];
      const orders = i % 25;
      add.run(`contact-${i}`, userId, type, i % 4 === 3 ? null : `Firma ${i} sp. z o.o.`, `Osoba ${i % 5000}`, `kontakt${i}@example.com`,
        `+48 600 ${String(i % 1000).padStart(3, "0")} ${String(i % 997).padStart(3, "0")}`, String(5250000000 + i), `ul. Handlowa ${i % 300}`, "00-950",
        CITIES[i % CITIES.length], ["b2b", "hurt, b2b", "detal", null][i % 4], ["Allegro", "WWW", "Etsy", "polecenie"][i % 4], orders, orders * 85.5,
        orders ? at : null, i % 10 === 0 ? `Kontakt ${i}: ${"stały klient, faktura zbiorcza na koniec miesiąca. ".repeat(2)}` : null, at, at);
      const tier = i < sizes.vipContacts ? "vip" : type === "customer" && !sizes.vipContacts ? ["vip", "standard", "standard", "low"][i % 4] : null;
      if (tier) score.run(`score-${i}`, `contact-${i}`, userId, i % 100, tier, orders, orders * 85.5);
    }
  });
  table("printer_telemetry", () => {
    const add = db.prepare("INSERT INTO printer_telemetry (id, printer_id, state, job_name, progress, hotend_temp, bed_temp, polled_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
    for (let i = 0; i < sizes.telemetry; i++) {
      add.run(`tel-${String(i).padStart(8, "0")}`, printer(i % sizes.printers), i % 3 ? "printing" : "idle", `job-${i % sizes.jobs}`, i % 100, 200 + (i % 20), 60, isoAt(spread(i, sizes.telemetry)));
    }
  });
  db.pragma("wal_checkpoint(TRUNCATE)");
  db.exec("ANALYZE");
  return took;
}
