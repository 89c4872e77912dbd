// Rows for the analytics tests: small inserts with every column a figure reads
// spelled out, so that each case's arithmetic can be read off its call.
import { v4 as uuidv4 } from "uuid";
import { execute, type SqlValue } from "../../shell/data/db";

type Values = Record<string, SqlValue>;

async function insert(table: string, values: Values): Promise<string> {
  const row = { id: uuidv4(), ...values };
  const columns = Object.keys(row);
  await execute(
    `INSERT INTO ${table} (${columns.join(", ")}) VALUES (${columns.map(() => "?").join(", ")})`,
    columns.map((c) => row[c as keyof typeof row] as SqlValue),
  );
  return row.id as string;
}

export const seed = {
  printer: (userId: string, v: Values) => insert("printers", { user_id: userId, name: "printer", ...v }),
  model: (userId: string, name: string) => insert("models", { user_id: userId, name }),
  filament: (userId: string, v: Values) => insert("filaments", { user_id: userId, name: "filament", ...v }),
  contact: (userId: string) => insert("contacts", { user_id: userId, contact_name: "supplier" }),
  order: (userId: string, v: Values) => insert("orders", { user_id: userId, customer_name: "customer", ...v }),
  job: (userId: string, v: Values) => insert("print_jobs", { user_id: userId, ...v }),
  sale: (userId: string, v: Values) => insert("sales", { user_id: userId, ...v }),
  maintenance: (userId: string, printerId: string, cost: number) =>
    insert("maintenance_log", { user_id: userId, printer_id: printerId, title: "service", cost }),
  scheduled: (userId: string, jobId: string, printerId: string, start: string, end: string) =>
    insert("scheduled_jobs", { user_id: userId, print_job_id: jobId, printer_id: printerId, start_time: start, end_time: end }),
  movement: (userId: string, itemId: string, type: string, quantity: number, createdAt: string) =>
    insert("movement_ledger", { user_id: userId, item_id: itemId, movement_type: type, quantity, created_at: createdAt }),
};
