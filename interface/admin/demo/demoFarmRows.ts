// Rows of the sample farm itself: warehouses, printers, filaments, models,
// contacts with their scores, print jobs with their costs, and stock.
import { calculateJobCost, safeDivide } from "../../production/costModel";
import { roundMoney } from "../../shell/money";
import { columnDefaultStamp, type DemoClock } from "./demoClock";
import { CONTACTS, DEMO_COST_SETTINGS, FILAMENTS, MODELS, PRINTERS, PRINT_JOBS, WAREHOUSES, type DemoJob } from "./demoFarm";
import { STOCK } from "./demoBusiness";
import type { DemoRow } from "./demoRow";

const printerById = new Map(PRINTERS.map((p) => [p[0], p]));
const filamentById = new Map(FILAMENTS.map((f) => [f[0], f]));

/** Who stands behind each sample contact: person, e-mail, phone and tax id. */
export const CONTACT_DETAILS: Record<string, [string, string, string, string | null]> = {
  demo_contact_motoparts: ["Tomasz Nowak", "zakupy@motoparts.example.com", "+48 22 100 20 01", "5260000100"],
  demo_contact_allegro: ["Allegro Sync", "allegro-sync@example.com", "+48 61 100 20 02", null],
  demo_contact_fablab: ["Anna Wiśniewska", "biuro@fablab-poznan.example.com", "+48 61 100 20 03", "7790000209"],
  demo_contact_printops: ["Jonas Keller", "orders@printops-berlin.example.com", "+49 30 1002 0004", "DE123456789"],
  demo_contact_etsy: ["Etsy Sync", "etsy-sync@example.com", "+48 71 100 20 05", null],
  demo_contact_depot: ["Piotr Zieliński", "serwis@maintenance-depot.example.com", "+48 42 100 20 06", "7270000309"],
  demo_contact_fiberlogy: ["Marta Kaczmarek", "b2b@fiberlogy-distribution.example.com", "+48 61 100 20 07", "6340000404"],
  demo_contact_packhelp: ["Ewa Lewandowska", "sales@packhelp-demo.example.com", "+48 12 100 20 08", "6770000507"],
};

export const printerId = (suffix: string) => `demo_printer_${suffix}`;
export const modelId = (suffix: string) => `demo_model_${suffix}`;
export const filamentId = (suffix: string) => `demo_filament_${suffix}`;
export const jobId = (suffix: string) => `demo_job_${suffix}`;

const pln = (clock: DemoClock) => ({ currency: "PLN", fx_rate: 1, fx_rate_date: clock.today });

export function farmRows(userId: string, clock: DemoClock): DemoRow[] {
  const stamped = { created_at: clock.now, updated_at: clock.now };
  // Printers, contacts and print jobs are stamped by the column default when their pages add them.
  const defaulted = { created_at: clock.stamp, updated_at: clock.stamp };
  const rows: DemoRow[] = [];
  for (const [id, name, type, description, isDefault] of WAREHOUSES) {
    rows.push({ table: "warehouses", values: { id, user_id: userId, name, type, description, is_default: isDefault, active: 1, ...stamped } });
  }
  for (const p of PRINTERS) {
    const [id, name, brand, model, power, status, hours, nozzle, nozzleMaterial, bedType, firmware, price, lifetime, serial, location, x, y, z, hotend, bed] = p;
    rows.push({
      table: "printers",
      values: {
        id, user_id: userId, name, brand, model, power_w: power, status, total_print_hours: hours,
        nozzle_diameter_mm: nozzle, nozzle_diameter: nozzle, nozzle_material: nozzleMaterial, bed_type: bedType, firmware,
        purchase_date: "2025-09-15", purchase_price: price, expected_lifetime_h: lifetime, serial_number: serial, location,
        build_volume: `${x}x${y}x${z}`, bed_size_x: x, bed_size_y: y, bed_size_z: z,
        connectivity: brand === "Bambu Lab" ? "LAN + cloud" : "LAN",
        max_temp_hotend: hotend || null, max_temp_bed: bed || null, max_nozzle_temp: hotend || null, max_bed_temp: bed || null,
        notes: "Demo 15-printer farm: monitoring, OEE, costing and scheduler screenshots.", ...defaulted,
      },
    });
  }
  for (const [id, name, brand, material, color, hex, initial, current, price, supplier, abrasive, drying, chamber, density] of FILAMENTS) {
    rows.push({
      table: "filaments",
      values: {
        id, user_id: userId, name, brand, material, color, color_primary: hex, color_mode: "solid",
        weight_initial_g: initial, weight_current_g: current, purchase_price: price, purchase_date: "2026-05-06",
        supplier, notes: `Demo spool for screenshots. Supplier: ${supplier}.`,
        is_abrasive: abrasive, requires_drying: drying, requires_chamber: chamber, density_g_cm3: density, diameter_mm: 1.75,
        material_form: material === "Resin" ? "resin" : "filament",
        low_stock_threshold_g: 120, reorder_point_g: 250, safety_stock_g: 180, lead_time_days: 4, ...pln(clock), ...stamped,
      },
    });
  }
  for (const [id, name, sku, category, description, price] of MODELS) {
    rows.push({
      table: "models",
      values: {
        id, user_id: userId, name, sku, category, description, default_price: price, notes: "Demo model used by screenshot seed.",
        stl_path: null, stl_filename: `${sku}.stl`, min_price: roundMoney(price * 0.82), catalog_price: roundMoney(price * 1.18), ...stamped,
      },
    });
  }
  rows.push(...contactRows(userId, clock));
  for (const job of PRINT_JOBS) rows.push(jobRow(userId, clock, job));
  for (const [id, model, warehouse, shelf, quantity, unitCost, unitPrice] of STOCK) {
    rows.push({
      table: "stock",
      values: {
        id, user_id: userId, model_id: modelId(model), warehouse_id: warehouse, shelf_location: shelf, quantity,
        unit_cost: unitCost, unit_price: unitPrice, updated_at: clock.now,
      },
    });
  }
  return rows;
}

function contactRows(userId: string, clock: DemoClock): DemoRow[] {
  return CONTACTS.flatMap(([id, type, company, city, tags, source, orders, revenue, lastOrder, score, tier, notes]) => {
    const [person, email, phone, nip] = CONTACT_DETAILS[id];
    const lastOrderAt = clock.at(lastOrder, 14);
    const contact: DemoRow = {
      table: "contacts",
      values: {
        id, user_id: userId, type, company_name: company, contact_name: person, email, phone, nip,
        street: "ul. Demo 12", postal_code: "00-000", city, country: company === "PrintOps Berlin" ? "Niemcy" : "Polska",
        tags, source, total_orders: orders, total_revenue: revenue, last_order_at: lastOrderAt, notes,
        created_at: clock.stampAt(Math.max(lastOrder, 1), 8), updated_at: clock.stamp,
      },
    };
    const scoreRow: DemoRow = {
      table: "customer_scores",
      values: {
        id: `demo_score_${id.slice("demo_contact_".length)}`, contact_id: id, user_id: userId, score, tier,
        order_count: orders, total_revenue: revenue, avg_order_value: roundMoney(revenue / Math.max(orders, 1)),
        repeat_rate: orders > 10 ? 0.78 : 0.42, last_order_days: lastOrder, computed_at: clock.now,
        recency_score: Math.max(0, 100 - 7 * lastOrder), frequency_score: Math.min(100, 4 * orders),
        monetary_score: Math.min(100, revenue / 500), payment_reliability: tier === "vip" ? 96 : 82, last_order_date: lastOrderAt,
      },
    };
    return [contact, scoreRow];
  });
}

/** The cost model's input for a sample job, from its printer and filament. */
export function demoJobCostInput(job: DemoJob) {
  const [, , printer, filament, quantity, grams, minutes] = job;
  const p = printerById.get(printerId(printer))!;
  const f = filamentById.get(filamentId(filament))!;
  const [price, lifetime] = [p[11], p[12]];
  return {
    filamentUsedG: grams,
    filamentPricePerGram: safeDivide(f[8], f[6]),
    durationMinutes: minutes,
    printerPowerW: p[4],
    quantity,
    printerDepreciationPerHour: price > 0 && lifetime > 0 ? price / lifetime : 3.25,
    nozzleWearCost: f[10] ? 2.8 : 0.35,
    dryingCost: f[11] ? 1.6 : 0.8,
    marketplaceFeePct: 12,
  };
}

function jobRow(userId: string, clock: DemoClock, job: DemoJob): DemoRow {
  const [id, model, printer, filament, quantity, grams, minutes, status, daysAgo, revenue, notes] = job;
  const cost = calculateJobCost(demoJobCostInput(job), DEMO_COST_SETTINGS);
  const startedAt = clock.at(daysAgo, 9);
  return {
    table: "print_jobs",
    values: {
      id, user_id: userId, model_id: modelId(model), printer_id: printerId(printer), filament_id: filamentId(filament),
      quantity, filament_used_g: grams, duration_minutes: minutes, status, notes,
      filament_cost: cost.filament_cost, electricity_cost: cost.electricity_cost, labor_cost: cost.labor_cost,
      depreciation_cost: cost.depreciation_cost, extra_cost: cost.extra_cost, setup_cost: cost.setup_cost,
      postprocessing_cost: cost.postprocessing_cost, qc_cost: cost.qc_cost, packaging_cost: cost.packaging_cost,
      total_cost: cost.total_cost, unit_cost: cost.unit_cost, min_price: cost.min_unit_price, catalog_price: cost.catalog_unit_price,
      failed: 0, failure_reason: null, started_at: startedAt, finished_at: status === "finished" ? clock.at(daysAgo, 18) : null,
      actual_revenue: revenue, ...pln(clock), created_at: columnDefaultStamp(startedAt), updated_at: clock.stamp,
    },
  };
}
