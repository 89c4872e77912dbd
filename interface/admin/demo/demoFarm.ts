// The sample print farm: the fixed rows every seeding writes. Ids begin with
// "demo_" so that a reseed can find and replace exactly these rows.

/** Cost parameters of the sample farm, handed to the cost model (never stored). */
export const DEMO_COST_SETTINGS: Readonly<Record<string, number>> = Object.freeze({
  electricity_price_per_kwh: 1.18,
  labor_rate_per_hour: 58,
  depreciation_per_hour: 3.25,
  default_extra_cost: 1.5,
  default_margin_percent: 38,
  min_margin_percent: 18,
  catalog_margin_percent: 55,
  vat_rate: 23,
  monthly_fixed_costs: 9200,
  default_packaging_cost: 2.4,
  default_shipping_cost: 14.99,
  setup_cost_per_job: 6,
  postprocessing_cost_per_unit: 3.5,
  qc_cost_per_unit: 1.75,
  default_nozzle_wear_cost: 0.35,
  default_build_plate_cost: 0.25,
  default_drying_cost: 0.8,
  default_marketplace_fee_pct: 12,
});

/** id, name, type, description, is default */
export const WAREHOUSES: ReadonlyArray<[string, string, string, string, number]> = [
  ["demo_wh_filament", "Filament Vault", "material", "Regały A-D, spool bins, FIFO/weighted average", 1],
  ["demo_wh_finished", "Finished Goods", "finished", "Gotowe produkty, strefa wysyłki", 1],
  ["demo_wh_qc", "QC Hold", "finished", "Bufor kontroli jakości i reklamacji", 0],
  ["demo_wh_packaging", "Packaging", "material", "Kartony, etykiety, woreczki i insert cards", 0],
];

/** id, name, brand, model, power W, status, hours, nozzle mm, nozzle material, bed type, firmware,
 *  price, lifetime h, serial, location, bed x, y, z, max hotend °C, max bed °C (0: none) */
export type DemoPrinter = [string, string, string, string, number, string, number, number, string, string, string,
  number, number, string, string, number, number, number, number, number];
export const PRINTERS: readonly DemoPrinter[] = [
  ["demo_printer_01", "QV-A01 X1 Carbon", "Bambu Lab", "X1 Carbon", 310, "busy", 1840, 0.4, "hardened steel", "Textured PEI", "01.08.02", 7200, 6500, "QV-X1C-001", "Rack A / Bay 01", 256, 256, 256, 300, 120],
  ["demo_printer_02", "QV-A02 X1 Carbon", "Bambu Lab", "X1 Carbon", 310, "busy", 1715, 0.4, "hardened steel", "Textured PEI", "01.08.02", 7200, 6500, "QV-X1C-002", "Rack A / Bay 02", 256, 256, 256, 300, 120],
  ["demo_printer_03", "QV-A03 P1S", "Bambu Lab", "P1S", 285, "free", 1320, 0.4, "stainless steel", "Textured PEI", "01.05.01", 4300, 6000, "QV-P1S-003", "Rack A / Bay 03", 256, 256, 256, 300, 100],
  ["demo_printer_04", "QV-A04 P1S", "Bambu Lab", "P1S", 285, "busy", 1264, 0.4, "stainless steel", "Textured PEI", "01.05.01", 4300, 6000, "QV-P1S-004", "Rack A / Bay 04", 256, 256, 256, 300, 100],
  ["demo_printer_05", "QV-B01 MK4S", "Prusa", "MK4S", 240, "free", 2380, 0.4, "brass", "Satin sheet", "6.1.3", 5200, 8000, "QV-MK4S-005", "Rack B / Bay 01", 250, 210, 220, 290, 120],
  ["demo_printer_06", "QV-B02 MK4S", "Prusa", "MK4S", 240, "busy", 2268, 0.4, "brass", "Satin sheet", "6.1.3", 5200, 8000, "QV-MK4S-006", "Rack B / Bay 02", 250, 210, 220, 290, 120],
  ["demo_printer_07", "QV-B03 MK4S HF", "Prusa", "MK4S HF", 255, "busy", 2052, 0.6, "hardened steel", "Satin sheet", "6.1.3", 5600, 8000, "QV-MK4S-007", "Rack B / Bay 03", 250, 210, 220, 290, 120],
  ["demo_printer_08", "QV-C01 K1 Max", "Creality", "K1 Max", 350, "free", 980, 0.4, "brass", "PEI flex plate", "1.3.3.29", 3900, 5200, "QV-K1M-008", "Rack C / Bay 01", 300, 300, 300, 300, 100],
  ["demo_printer_09", "QV-C02 K1 Max", "Creality", "K1 Max", 350, "maintenance", 1045, 0.4, "brass", "PEI flex plate", "1.3.3.29", 3900, 5200, "QV-K1M-009", "Rack C / Bay 02", 300, 300, 300, 300, 100],
  ["demo_printer_10", "QV-C03 K1C", "Creality", "K1C", 320, "busy", 760, 0.4, "hardened steel", "PEI flex plate", "1.3.3.29", 3100, 5000, "QV-K1C-010", "Rack C / Bay 03", 220, 220, 250, 300, 100],
  ["demo_printer_11", "QV-D01 M5S", "Anycubic", "Photon M5s", 120, "free", 640, 0.05, "resin vat", "Laser engraved", "3.1.0", 2800, 4200, "QV-M5S-011", "Resin Lab / Bay 01", 218, 123, 200, 0, 0],
  ["demo_printer_12", "QV-D02 Saturn 4", "Elegoo", "Saturn 4 Ultra", 140, "busy", 520, 0.05, "resin vat", "Laser engraved", "1.2.4", 3300, 4200, "QV-S4U-012", "Resin Lab / Bay 02", 218, 122, 220, 0, 0],
  ["demo_printer_13", "QV-E01 Adventurer 5M", "Flashforge", "Adventurer 5M Pro", 280, "free", 740, 0.4, "brass", "PEI", "2.7.1", 2700, 4800, "QV-A5M-013", "Rack E / Bay 01", 220, 220, 220, 280, 110],
  ["demo_printer_14", "QV-E02 Adventurer 5M", "Flashforge", "Adventurer 5M Pro", 280, "busy", 702, 0.4, "brass", "PEI", "2.7.1", 2700, 4800, "QV-A5M-014", "Rack E / Bay 02", 220, 220, 220, 280, 110],
  ["demo_printer_15", "QV-F01 Neptune 4", "Elegoo", "Neptune 4 Plus", 300, "free", 1180, 0.6, "brass", "PEI", "1.2.3.1", 2400, 4800, "QV-N4P-015", "Large Format / Bay 01", 320, 320, 385, 300, 110],
];

/** id, name, brand, material, colour, hex, initial g, current g, price, supplier, abrasive, drying, chamber, density */
export type DemoFilament = [string, string, string, string, string, string, number, number, number, string, number, number, number, number];
export const FILAMENTS: readonly DemoFilament[] = [
  ["demo_filament_pla_black", "PLA Galaxy Black", "Prusament", "PLA", "czarny brokat", "#111827", 1000, 830, 119, "Prusa Research", 0, 0, 0, 1.24],
  ["demo_filament_pla_white", "PLA Matte White", "Bambu Lab", "PLA", "biały mat", "#f8fafc", 1000, 540, 96, "Bambu Lab EU", 0, 0, 0, 1.24],
  ["demo_filament_petg_orange", "PETG Orange Signal", "Fiberlogy", "PETG", "pomarańczowy", "#f97316", 850, 360, 82, "Fiberlogy", 0, 1, 0, 1.27],
  ["demo_filament_petg_clear", "PETG Transparent", "Devil Design", "PETG", "transparentny", "#bae6fd", 1000, 910, 74, "Devil Design", 0, 1, 0, 1.27],
  ["demo_filament_asa_grey", "ASA Graphite Grey", "Rosa3D", "ASA", "grafitowy", "#475569", 1000, 620, 112, "Rosa3D", 0, 1, 1, 1.07],
  ["demo_filament_abs_black", "ABS Engineering Black", "Spectrum", "ABS", "czarny", "#020617", 1000, 470, 89, "Spectrum", 0, 1, 1, 1.04],
  ["demo_filament_tpu_blue", "TPU 95A Azure", "Fiberflex", "TPU", "niebieski", "#2563eb", 500, 285, 105, "Fiberlogy", 0, 1, 0, 1.2],
  ["demo_filament_pa_cf", "PA12-CF Carbon", "Fiberlogy", "PA-CF", "carbon", "#18181b", 750, 510, 259, "Fiberlogy", 1, 1, 1, 1.08],
  ["demo_filament_pla_silk", "PLA Silk Emerald", "Rosa3D", "PLA", "zielony silk", "#22c55e", 800, 740, 92, "Rosa3D", 0, 0, 0, 1.24],
  ["demo_filament_resin_grey", "Standard Resin Grey", "Anycubic", "Resin", "szary", "#64748b", 1000, 680, 138, "Anycubic", 0, 0, 0, 1.1],
];

/** id, name, sku, category, description, default price */
export const MODELS: ReadonlyArray<[string, string, string, string, string, number]> = [
  ["demo_model_gridfinity_bin", "Gridfinity Bin 2x3", "GF-BIN-23", "Organizer", "Modułowy pojemnik warsztatowy z etykietą.", 29.9],
  ["demo_model_sensor_mount", "Uchwyt czujnika M8", "IND-M8-MOUNT", "Industrial", "Uchwyt montażowy dla czujników indukcyjnych M8.", 42.5],
  ["demo_model_camera_arm", "Ramię kamery timelapse", "CAM-ARM-01", "Akcesoria drukarek", "Sztywne ramię do kamery z regulacją kąta.", 54],
  ["demo_model_ams_riser", "Bambu AMS Riser Vent", "AMS-RISER-V", "Akcesoria Bambu", "Podstawka AMS z wentylacją i panelem LED.", 189],
  ["demo_model_panel_clip", "Clip panelu 2020", "CLIP-2020", "Części zamienne", "Klips montażowy do profili aluminiowych 2020.", 8.9],
  ["demo_model_cable_chain", "Łańcuch kablowy 15x20", "CHAIN-1520", "Części maszyn", "Segmentowy prowadnik przewodów dla osi X/Y.", 67],
  ["demo_model_phone_stand", "Stojak telefoniczny Pro", "PHONE-STAND-PRO", "Consumer", "Składany stojak na telefon z regulacją.", 39],
  ["demo_model_resin_fixture", "Fixture testowy SLA", "SLA-FIX-01", "Resin", "Precyzyjny element testowy dla wydruków żywicznych.", 74],
];

/** id, type, company, city, tags, source, orders, revenue, days since last order, score, tier, notes */
export type DemoContact = [string, string, string, string, string, string, number, number, number, number, string, string];
export const CONTACTS: readonly DemoContact[] = [
  ["demo_contact_motoparts", "customer", "MotoParts Lab", "Warszawa", "B2B,automotive,VIP", "direct", 18, 48200, 1, 91, "vip", "Staly klient B2B, szybkie platnosci i czeste serie PETG/ABS."],
  ["demo_contact_allegro", "customer", "Allegro Batch", "Poznan", "marketplace,batch", "allegro", 44, 39200, 0, 84, "vip", "Zbiorczy klient techniczny dla zamowien marketplace."],
  ["demo_contact_fablab", "customer", "FabLab Poznan", "Poznan", "edukacja,proforma", "referral", 7, 8900, 2, 68, "standard", "Preferuje proformy i faktury z terminem 14 dni."],
  ["demo_contact_printops", "customer", "PrintOps Berlin", "Berlin", "export,EU,PLA", "website", 9, 21400, 3, 77, "vip", "Klient EU, zamawia duze elementy PLA i ASA."],
  ["demo_contact_etsy", "customer", "Etsy EU", "Wroclaw", "marketplace,consumer", "etsy", 27, 11200, 2, 62, "standard", "Sprzedaz detaliczna przez marketplace."],
  ["demo_contact_depot", "customer", "Maintenance Depot", "Lodz", "B2B,service,recurring", "phone", 11, 16800, 3, 73, "standard", "Cykliczne zamowienia serwisowe na czesci maszyn."],
  ["demo_contact_fiberlogy", "supplier", "Fiberlogy Distribution", "Brzezie", "supplier,filament", "supplier", 5, 6200, 6, 58, "standard", "Dostawca materialow PETG/PA-CF do seed demo."],
  ["demo_contact_packhelp", "supplier", "PackHelp Demo", "Krakow", "supplier,packaging", "supplier", 4, 2800, 10, 46, "standard", "Dostawca kartonow, etykiet i insert cards."],
];

/** id, model, printer, filament (ids without their prefixes), quantity, filament g, minutes, status, days ago, revenue, notes */
export type DemoJob = [string, string, string, string, number, number, number, string, number, number | null, string];
export const PRINT_JOBS: readonly DemoJob[] = [
  ["demo_job_001", "gridfinity_bin", "01", "pla_black", 12, 342, 420, "printing", 0, null, "Batch Allegro Smart, 12 szt."],
  ["demo_job_002", "ams_riser", "02", "pla_white", 1, 610, 920, "printing", 0, null, "Długi druk, monitorowany przez kamerę."],
  ["demo_job_003", "sensor_mount", "04", "petg_orange", 18, 510, 390, "printing", 0, null, "Pilne zlecenie B2B."],
  ["demo_job_004", "camera_arm", "06", "petg_clear", 4, 286, 310, "printing", 0, null, "Etsy EU - transparent."],
  ["demo_job_005", "cable_chain", "07", "pa_cf", 6, 420, 460, "printing", 0, null, "PA-CF, suszone 6h."],
  ["demo_job_006", "panel_clip", "10", "abs_black", 40, 380, 285, "printing", 0, null, "ABS w komorze."],
  ["demo_job_007", "phone_stand", "14", "pla_silk", 8, 296, 355, "printing", 0, null, "Seria marketplace."],
  ["demo_job_008", "resin_fixture", "12", "resin_grey", 10, 240, 190, "printing", 0, null, "Żywica szara, QC wymiarowe."],
  ["demo_job_009", "gridfinity_bin", "03", "pla_black", 24, 684, 820, "queued", 0, null, "Kolejny batch WMS."],
  ["demo_job_010", "camera_arm", "05", "petg_clear", 3, 214, 245, "queued", 0, null, "Zlecenie planowane."],
  ["demo_job_011", "sensor_mount", "08", "petg_orange", 20, 560, 430, "queued", 0, null, "Priority high."],
  ["demo_job_012", "ams_riser", "15", "pla_white", 1, 620, 960, "queued", 0, null, "Large format fallback."],
  ["demo_job_013", "gridfinity_bin", "01", "pla_black", 18, 512, 630, "finished", 1, 538.2, "QC passed: batch #GF-240."],
  ["demo_job_014", "phone_stand", "13", "pla_silk", 16, 592, 690, "finished", 2, 624, "Sprzedaż Etsy, 16 szt."],
  ["demo_job_015", "panel_clip", "05", "abs_black", 60, 570, 420, "finished", 3, 534, "Zamówienie serwisowe."],
  ["demo_job_016", "resin_fixture", "11", "resin_grey", 14, 336, 240, "finished", 4, 1036, "Fixture SLA dla kontroli jakości."],
];
