// The sample farm's business rows: stock, orders, sales, documents, listings.

/** id, model, warehouse, shelf, quantity, unit cost, unit price */
export const STOCK: ReadonlyArray<[string, string, string, string, number, number, number]> = [
  ["demo_stock_gridfinity", "gridfinity_bin", "demo_wh_finished", "A-01-04", 86, 11.4, 29.9],
  ["demo_stock_sensor_mount", "sensor_mount", "demo_wh_finished", "B-02-01", 42, 16.8, 42.5],
  ["demo_stock_camera_arm", "camera_arm", "demo_wh_finished", "B-04-03", 18, 22.1, 54],
  ["demo_stock_ams_riser", "ams_riser", "demo_wh_qc", "QC-02", 5, 84.2, 189],
  ["demo_stock_panel_clip", "panel_clip", "demo_wh_finished", "C-01-07", 310, 3.1, 8.9],
  ["demo_stock_cable_chain", "cable_chain", "demo_wh_finished", "C-03-02", 24, 28.5, 67],
  ["demo_stock_phone_stand", "phone_stand", "demo_wh_finished", "D-01-06", 64, 14.8, 39],
  ["demo_stock_resin_fixture", "resin_fixture", "demo_wh_qc", "QC-SLA-01", 20, 31.6, 74],
];

/** id, number, customer, contact ("e-mail" gives an address), status, priority, amount, due in days, notes */
export const ORDERS: ReadonlyArray<[string, string, string, string, string, string, number, number, string]> = [
  ["demo_order_001", "QV-2026-0527-001", "MotoParts Lab", "e-mail", "in_progress", "urgent", 2840, 7, "Uchwyty M8 + panel clips, wysyłka paletowa."],
  ["demo_order_002", "QV-2026-0527-002", "Allegro Batch", "marketplace", "new", "high", 1360, 5, "Gridfinity + phone stand, batch marketplace."],
  ["demo_order_003", "QV-2026-0527-003", "FabLab Poznań", "e-mail", "ready", "normal", 910, 2, "Zamówienie edukacyjne, faktura VAT."],
  ["demo_order_004", "QV-2026-0527-004", "PrintOps Berlin", "e-mail", "in_progress", "normal", 1890, 10, "AMS riser, wersja biała."],
  ["demo_order_005", "QV-2026-0527-005", "Etsy EU", "etsy-sync", "delivered", "normal", 624, -2, "Sprzedaż z marketplace, wysłane."],
  ["demo_order_006", "QV-2026-0527-006", "Maintenance Depot", "e-mail", "new", "high", 720, 3, "Łańcuch kablowy i części serwisowe."],
];

/** id, order, model, printer, quantity, status, priority, start days ago, start hour, end days ago, end hour, external cost, notes */
export type DemoProductionOrder = [string, string, string, string, number, string, string, number, number, number, number, number, string];
export const PRODUCTION_ORDERS: readonly DemoProductionOrder[] = [
  ["demo_prod_001", "demo_order_001", "sensor_mount", "04", 18, "in_progress", "urgent", 0, 9, 0, 15, 48, "Seria B2B dla MotoParts Lab."],
  ["demo_prod_002", "demo_order_002", "gridfinity_bin", "01", 24, "planned", "high", -1, 8, -1, 18, 0, "Batch Allegro do kolejki QuorAssign."],
  ["demo_prod_003", "demo_order_004", "ams_riser", "15", 4, "planned", "normal", -2, 10, -1, 12, 120, "Duzy element PLA dla PrintOps Berlin."],
  ["demo_prod_004", "demo_order_005", "phone_stand", "13", 16, "finished", "normal", 2, 9, 1, 16, 0, "Zakonczony batch marketplace Etsy."],
];

/** id, model, customer, channel, quantity, unit price, unit cost, days ago */
export const SALES: ReadonlyArray<[string, string, string, string, number, number, number, number]> = [
  ["demo_sale_001", "gridfinity_bin", "Allegro", "Allegro", 18, 29.9, 11.4, 1],
  ["demo_sale_002", "phone_stand", "Etsy EU", "Etsy", 16, 39, 14.8, 2],
  ["demo_sale_003", "panel_clip", "MotoParts Lab", "B2B", 60, 8.9, 3.1, 3],
  ["demo_sale_004", "resin_fixture", "FabLab Poznań", "Direct", 14, 74, 31.6, 4],
  ["demo_sale_005", "camera_arm", "eBay Customer", "eBay", 6, 54, 22.1, 5],
  ["demo_sale_006", "sensor_mount", "Maintenance Depot", "B2B", 20, 42.5, 16.8, 6],
];

/** id, type, number, status, contact, order, sale, issued days ago, due in days, model, description, quantity,
 *  unit net, VAT %, e-invoicing status, e-invoicing number. A document of a sale bills what the sale sold
 *  (its model, pieces and gross price, at the sale's rate), so it names no model, quantity, price or rate. */
export type DemoDocument = [string, string, string, string, string, string | null, string | null, number, number, string | null, string,
  number | null, number | null, number | null, string | null, string | null];
export const DOCUMENTS: readonly DemoDocument[] = [
  ["demo_doc_fv_001", "FV", "FV/2026/05/001", "issued", "demo_contact_motoparts", "demo_order_001", "demo_sale_003", 1, 13, null, "Clip panelu 2020 - zamówienie serwisowe", null, null, null, "accepted", "KSeF-DEMO-2026-0001"],
  ["demo_doc_fv_002", "FV", "FV/2026/05/002", "paid", "demo_contact_etsy", "demo_order_005", "demo_sale_002", 2, -1, null, "Stojak telefoniczny Pro - batch marketplace", null, null, null, "accepted", "KSeF-DEMO-2026-0002"],
  ["demo_doc_pro_001", "PRO", "PRO/2026/05/001", "sent", "demo_contact_fablab", "demo_order_003", null, 0, 14, "resin_fixture", "Fixture testowy SLA - oferta edukacyjna", 12, 60.16, 23, null, null],
  ["demo_doc_wz_001", "WZ", "WZ/2026/05/001", "ready", "demo_contact_printops", "demo_order_004", null, 0, 3, "ams_riser", "Bambu AMS Riser Vent - przygotowanie wysylki", 4, 153.66, 23, null, null],
  ["demo_doc_pz_001", "PZ", "PZ/2026/05/001", "received", "demo_contact_fiberlogy", null, null, 4, 0, "cable_chain", "Przyjecie materialow PETG i PA-CF do magazynu", 1, 380.49, 23, null, null],
];

/** id, account, model, platform, external id, title, price, quantity, status, sync status */
export const LISTINGS: ReadonlyArray<[string, string, string, string, string, string, number, number, string, string]> = [
  ["demo_listing_001", "demo_mp_allegro", "gridfinity_bin", "allegro", "GF-BIN-23-AL", "Gridfinity Bin 2x3 - organizer warsztatowy", 29.9, 86, "active", "synced"],
  ["demo_listing_002", "demo_mp_allegro", "phone_stand", "allegro", "PHONE-STAND-PRO-AL", "Stojak telefoniczny Pro", 39, 64, "active", "synced"],
  ["demo_listing_003", "demo_mp_etsy", "camera_arm", "etsy", "CAM-ARM-ETSY", "Camera arm for timelapse makers", 14.5, 18, "active", "pending"],
  ["demo_listing_004", "demo_mp_ebay", "ams_riser", "ebay", "AMS-RISER-DE", "Bambu AMS Riser Vent - EU shipping", 44.9, 5, "draft", "pending"],
  ["demo_listing_005", "demo_mp_allegro", "panel_clip", "allegro", "CLIP-2020-AL", "Clip panelu 2020 - zestaw 10 szt.", 18.9, 310, "active", "synced"],
];
