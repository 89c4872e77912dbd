// Rows of the printer fleet for tests: printers, endpoints, monitoring configurations.
import { v4 as uuidv4 } from "uuid";
import { execute, type SqlValue } from "../../shell/data/db";

async function insertRow(table: string, row: Record<string, SqlValue>): Promise<string> {
  const keys = Object.keys(row);
  await execute(`INSERT INTO ${table} (${keys.join(", ")}) VALUES (${keys.map(() => "?").join(", ")})`, Object.values(row));
  return String(row.id);
}

export function insertPrinter(userId: string, fields: Record<string, SqlValue> = {}): Promise<string> {
  const id = uuidv4();
  return insertRow("printers", { id, user_id: userId, name: `Printer ${id.slice(0, 4)}`, ...fields });
}

export function insertEndpoint(userId: string, printerId: string, fields: Record<string, SqlValue> = {}): Promise<string> {
  return insertRow("printer_endpoints", { id: uuidv4(), user_id: userId, printer_id: printerId, firmware: "octoprint", host: "127.0.0.1:1", ...fields });
}

export function insertMonitorConfig(userId: string, printerId: string, fields: Record<string, SqlValue> = {}): Promise<string> {
  return insertRow("printer_monitor_config", {
    id: uuidv4(), user_id: userId, printer_id: printerId, protocol: "octoprint", base_url: "http://127.0.0.1:1", enabled: 1, ...fields,
  });
}

/** Clears what one test's pass would otherwise see of another's. */
export async function clearFleet(): Promise<void> {
  await execute("DELETE FROM printer_monitor_config");
  await execute("DELETE FROM printer_endpoints");
  await execute("DELETE FROM printer_telemetry");
}
