// The sample farm's day-to-day rows: payments, costs, marketplace accounts,
// labels, service, queue and schedule, post-production, batches, recurring
// orders, workflow rules, notifications and price changes.

/** id, invoice, amount, method, days ago, notes */
export const PAYMENTS: ReadonlyArray<[string, string, number, string, number, string]> = [
  ["demo_payment_001", "demo_doc_fv_002", 624, "online", 1, "Marketplace settlement"],
  ["demo_payment_002", "demo_doc_fv_001", 420, "bank_transfer", 0, "Partial B2B payment"],
];

/** id, category, amount, description, days ago */
export const OPERATING_COSTS: ReadonlyArray<[string, string, number, string, number]> = [
  ["demo_cost_electricity", "energia", 1380.25, "Energia produkcyjna - maj 2026", 4],
  ["demo_cost_packaging", "opakowania", 420.8, "Kartony, etykiety i wypelnienia", 3],
  ["demo_cost_service", "serwis", 290, "Dysze, noze i elementy eksploatacyjne", 2],
];

/** id, platform, label, marketplace id */
export const MARKETPLACE_ACCOUNTS: ReadonlyArray<[string, string, string, string]> = [
  ["demo_mp_allegro", "allegro", "Allegro Demo Store", "allegro-pl"],
  ["demo_mp_etsy", "etsy", "Etsy EU Demo", "etsy-eu"],
  ["demo_mp_ebay", "ebay", "eBay Export Demo", "ebay-de"],
];

/** id, order, carrier, tracking number, cost, status, parcel locker */
export const SHIPPING_LABELS: ReadonlyArray<[string, string, string, string, number, string, string | null]> = [
  ["demo_ship_001", "demo_order_005", "inpost", "INP-DEMO-0527-001", 14.99, "delivered", "WAW01A"],
  ["demo_ship_002", "demo_order_001", "dpd", "DPD-DEMO-0527-002", 24.5, "created", null],
  ["demo_ship_003", "demo_order_004", "dhl", "DHL-DEMO-0527-003", 58.9, "created", null],
];

/** id, printer, type, title, cost, days ago, minutes, status */
export const MAINTENANCE_LOG: ReadonlyArray<[string, string, string, string, number, number, number, string]> = [
  ["demo_maint_001", "09", "repair", "Wymiana dyszy i czyszczenie ekstrudera", 48, 39, 55, "completed"],
  ["demo_maint_002", "01", "preventive", "Kalibracja osi XY i kontrola paskow", 0, 28, 40, "completed"],
  ["demo_maint_003", "12", "preventive", "Czyszczenie kuwety i kontrola folii FEP", 36, 7, 25, "completed"],
  ["demo_maint_004", "05", "inspection", "Przeglad hotendu po 500h", 0, -2, 30, "scheduled"],
];
export const REPAIR_PARTS = "dysza 0.4 hardened, filament cleaner";

/** id, printer, title, interval hours, due in days */
export const MAINTENANCE_SCHEDULE: ReadonlyArray<[string, string, string, number, number]> = [
  ["demo_maint_schedule_001", "01", "Kontrola paskow i smarowanie", 500, 28],
  ["demo_maint_schedule_002", "09", "Wymiana dyszy po materiale CF", 250, 12],
  ["demo_maint_schedule_003", "12", "Wymiana folii FEP", 120, 7],
];

/** id, job, priority, deadline, customer, margin, position */
export const PRINT_QUEUE: ReadonlyArray<[string, string, number, number, number, number, number]> = [
  ["demo_queue_001", "009", 94, 14, 84, 76, 1],
  ["demo_queue_002", "010", 72, 22, 62, 64, 2],
  ["demo_queue_003", "011", 88, 28, 91, 70, 3],
  ["demo_queue_004", "012", 66, 18, 77, 58, 4],
];

/** id, job, printer, days ago, hour, at risk */
export const SCHEDULED_JOBS: ReadonlyArray<[string, string, string, number, number, number]> = [
  ["demo_sched_001", "001", "01", 0, 9, 0],
  ["demo_sched_002", "003", "04", 0, 10, 0],
  ["demo_sched_003", "009", "03", 1, 8, 0],
  ["demo_sched_004", "012", "15", 1, 11, 1],
];

/** id, job, model, pieces, status, step, minutes, defects */
export const POSTPRODUCTION: ReadonlyArray<[string, string, string, number, string, string, number, number]> = [
  ["demo_post_001", "013", "gridfinity_bin", 18, "completed", "Oczyszczanie stringingu + QC", 52, 5],
  ["demo_post_002", "014", "phone_stand", 16, "in_progress", "Pakowanie zestawow marketplace", 34, 0],
  ["demo_post_003", "016", "resin_fixture", 14, "pending", "Mycie IPA + UV cure", 0, 0],
];

export const BATCH = {
  id: "demo_batch_001",
  status: "printing",
  notes: "Batch Gridfinity + panel clips dla marketplace.",
  printers: ["01", "02", "03"],
  jobs: ["001", "009", "015"],
};

/** id, order, contact, frequency, interval days, due in days, auto invoice, generated, notes */
export const RECURRING_ORDERS: ReadonlyArray<[string, string, string, string, number, number, number, number, string]> = [
  ["demo_recurring_001", "demo_order_006", "demo_contact_depot", "monthly", 30, 12, 1, 4, "Czesci serwisowe co miesiac."],
  ["demo_recurring_002", "demo_order_002", "demo_contact_allegro", "weekly", 7, 6, 0, 9, "Marketplace batch co tydzien."],
];

export const WORKFLOW_RULES: ReadonlyArray<{ id: string; name: string; trigger: string; conditions: object; action: object }> = [
  {
    id: "demo_workflow_001",
    name: "Niski stan filamentu -> alert zakupowy",
    trigger: "stock_low",
    conditions: { material: "PLA", threshold_g: 250 },
    action: { type: "create_notification", params: { message: "Utworz zadanie zakupowe dla magazynu.", severity: "warning" } },
  },
  {
    id: "demo_workflow_002",
    name: "Nowe zamowienie marketplace -> kolejka druku",
    trigger: "marketplace_order_imported",
    conditions: { channel: "marketplace" },
    action: { type: "create_production_order", params: { priority: "high", auto_assign: false } },
  },
];

/** id, category, severity, title, text, module, record */
export const NOTIFICATIONS: ReadonlyArray<[string, string, string, string, string, string, string]> = [
  ["demo_notification_001", "maintenance", "warning", "Serwis QV-C02 K1 Max", "Drukarka wymaga wymiany dyszy po materiale CF.", "maintenance", "demo_printer_09"],
  ["demo_notification_002", "stock", "warning", "Niski stan PLA Matte White", "Pozostalo 540 g, reorder point 250 g.", "filaments", "demo_filament_pla_white"],
  ["demo_notification_003", "orders", "info", "Nowe zamowienie Allegro Batch", "Zamowienie czeka na przypisanie do kolejki.", "orders", "demo_order_002"],
];

/** id, entity type, entity, field, old, new, days ago */
export const PRICE_HISTORY: ReadonlyArray<[string, string, string, string, number, number, number]> = [
  ["demo_price_001", "model", "demo_model_gridfinity_bin", "catalog_price", 32.9, 35.28, 8],
  ["demo_price_002", "filament", "demo_filament_pa_cf", "purchase_price", 239, 259, 6],
  ["demo_price_003", "model", "demo_model_ams_riser", "default_price", 179, 189, 4],
];
