// Test helper: an account whose job, sale and stock row point at another account's model,
// printer and filament, all named "Cudzy", so a read that joins by id alone shows the name.
import { v4 as uuidv4 } from "uuid";
import { execute } from "../../shell/data/db";
import { insertUser } from "../../shell/testing/testDb";

export const FOREIGN_NAME = "Cudzy";

/** Returns the account and its job's id. */
export async function accountPointingAtForeignNames(now: Date): Promise<{ me: string; job: string }> {
  const me = await insertUser(`names-${uuidv4()}`);
  const other = await insertUser(`names-other-${uuidv4()}`);
  const [model, printer, filament] = [`m-${other}`, `p-${other}`, `f-${other}`];
  await execute("INSERT INTO models (id, user_id, name) VALUES (?, ?, ?)", [model, other, FOREIGN_NAME]);
  await execute("INSERT INTO printers (id, user_id, name) VALUES (?, ?, ?)", [printer, other, FOREIGN_NAME]);
  await execute("INSERT INTO filaments (id, user_id, name) VALUES (?, ?, ?)", [filament, other, FOREIGN_NAME]);
  const job = `${me}-job`;
  await execute(
    "INSERT INTO print_jobs (id, user_id, model_id, printer_id, filament_id, status, filament_used_g, created_at) VALUES (?, ?, ?, ?, ?, 'queued', 12, ?)",
    [job, me, model, printer, filament, now.toISOString()],
  );
  await execute("INSERT INTO sales (id, user_id, model_id, quantity, total_price, sold_at) VALUES (?, ?, ?, 1, 10, ?)", [`${me}-sale`, me, model, now.toISOString()]);
  await execute("INSERT INTO stock (id, user_id, model_id, quantity) VALUES (?, ?, ?, 1)", [`${me}-stock`, me, model]);
  return { me, job };
}
