// How many of an account's orders and completed jobs the PLN figures leave out
// because their amount is in a foreign currency without a rate, read from the
// counts the schema keeps beside the totals that leave them out.
import { query } from "../../shell/data/db";
import { num } from "./analyticsSql";

export interface RowsWithoutRate {
  /** Orders that are not cancelled, left out of the orders' PLN totals. */
  orders: number;
  /** Completed jobs whose recorded revenue is left out of the jobs' PLN revenue. */
  jobs: number;
}

export async function getRowsWithoutRate(userId: string): Promise<RowsWithoutRate> {
  const [row] = await query<{ orders: number | null; jobs: number | null }>(
    `SELECT (SELECT SUM(unrated_n) FROM order_created_quarters WHERE user_id = ?) AS orders,
            (SELECT SUM(unrated_n) FROM print_job_finished_quarters WHERE user_id = ?) AS jobs`,
    [userId, userId],
  );
  return { orders: num(row?.orders), jobs: num(row?.jobs) };
}
