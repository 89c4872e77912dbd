// Fills the signed-in account with the sample print farm. The earlier sample
// rows go and the whole set comes back in one transaction, so the account
// holds either all of it or (after a failure) exactly what it had before.
import { transaction, type TransactionStatement } from "../../shell/data/db";
import { businessRows } from "./demoBusinessRows";
import { demoClock } from "./demoClock";
import { farmRows } from "./demoFarmRows";
import { operationRows } from "./demoOperationRows";
import { insertStatement, type DemoRow } from "./demoRow";

export interface DemoSeedSummary {
  printers: number;
  filaments: number;
  models: number;
  printJobs: number;
  productionOrders: number;
  orders: number;
  stockItems: number;
  sales: number;
  warehouses: number;
  contacts: number;
  documents: number;
  marketplaceListings: number;
  maintenanceLogs: number;
  queueItems: number;
}

const IS_DEMO = "id GLOB 'demo_*'";
// Some tables keep a deleted account's rows; its sample rows would hold the
// fixed ids for ever, so they go with this account's own.
const MINE_OR_ORPHANED = "(user_id = ? OR user_id NOT IN (SELECT id FROM users))";

// Children before their parents, so that no removal trips a reference.
const REMOVAL_TABLES = [
  "payments", "documents", "customer_scores", "marketplace_listings", "marketplace_accounts", "shipping_labels",
  "recurring_orders", "maintenance_schedule", "maintenance_log", "print_queue", "scheduled_jobs", "production_orders",
  "postproduction", "batch_prints", "notifications", "workflow_audit", "workflow_rules", "price_history", "operating_costs",
  "contacts", "sales", "stock", "print_jobs", "orders", "models", "filaments", "printers", "warehouses",
];

function removalStatements(userId: string): TransactionStatement[] {
  const ownDemoBatches = `batch_id IN (SELECT id FROM batch_prints WHERE user_id = ? AND ${IS_DEMO})`;
  const statements: TransactionStatement[] = [
    {
      sql: `DELETE FROM document_items WHERE document_id IN (SELECT id FROM documents WHERE user_id = ? AND ${IS_DEMO})`,
      params: [userId],
    },
  ];
  for (const table of REMOVAL_TABLES) {
    if (table === "customer_scores") {
      statements.push({ sql: "DELETE FROM customer_scores WHERE user_id = ? AND contact_id GLOB 'demo_*'", params: [userId] });
      continue;
    }
    if (table === "batch_prints") {
      // The link tables carry no account: only the links of this account's sample batch go.
      statements.push({ sql: `DELETE FROM batch_print_jobs WHERE ${IS_DEMO} AND ${ownDemoBatches}`, params: [userId] });
      statements.push({ sql: `DELETE FROM batch_print_printers WHERE ${IS_DEMO} AND ${ownDemoBatches}`, params: [userId] });
    }
    statements.push({ sql: `DELETE FROM ${table} WHERE ${MINE_OR_ORPHANED} AND ${IS_DEMO}`, params: [userId] });
  }
  return statements;
}

export function demoRows(userId: string, now: Date): DemoRow[] {
  const clock = demoClock(now);
  return [...farmRows(userId, clock), ...businessRows(userId, clock), ...operationRows(userId, clock)];
}

export async function seedDemoData(userId: string, now: Date = new Date()): Promise<DemoSeedSummary> {
  const rows = demoRows(userId, now);
  await transaction([...removalStatements(userId), ...rows.map(insertStatement)]);
  const count = (table: string) => rows.filter((r) => r.table === table).length;
  return {
    printers: count("printers"),
    filaments: count("filaments"),
    models: count("models"),
    printJobs: count("print_jobs"),
    productionOrders: count("production_orders"),
    orders: count("orders"),
    stockItems: count("stock"),
    sales: count("sales"),
    warehouses: count("warehouses"),
    contacts: count("contacts"),
    documents: count("documents"),
    marketplaceListings: count("marketplace_listings"),
    maintenanceLogs: count("maintenance_log"),
    queueItems: count("print_queue"),
  };
}
