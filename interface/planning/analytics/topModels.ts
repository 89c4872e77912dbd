// The models that earned the most per print hour over a recent window of local days.
import { query } from "../../shell/data/db";
import { COMPLETED_JOB, catalogRevenueSql, checkCount, lastDays, money, num } from "./analyticsSql";
import { todayIso } from "./calendar";
import { localDayStart } from "../localTime";
import { instantRange } from "../../shell/data/stampBound";
import type { TopModel } from "./types";

export async function getTopModels(userId: string, days: number, limit: number, today: string = todayIso()): Promise<TopModel[]> {
  checkCount("days", days, 3650);
  checkCount("limit", limit, 1000);
  const window = lastDays(today, days);
  const created = instantRange("j.created_at", localDayStart(window.from), localDayStart(window.until));
  const rows = await query<{ model_id: string; model_name: string; revenue: number; cost: number; hours: number; prints: number }>(
    `SELECT m.id AS model_id, m.name AS model_name, SUM(${catalogRevenueSql("j")}) AS revenue,
            SUM(j.filament_cost) AS cost, SUM(j.duration_minutes) / 60.0 AS hours, COUNT(*) AS prints
       FROM print_jobs j JOIN models m ON m.id = j.model_id AND m.user_id = j.user_id
      WHERE j.user_id = ? AND j.status IN ${COMPLETED_JOB} AND ${created.sql}
      GROUP BY m.id
     HAVING SUM(j.duration_minutes) > 0
      ORDER BY (SUM(${catalogRevenueSql("j")}) - SUM(j.filament_cost)) / (SUM(j.duration_minutes) / 60.0) DESC, m.name
      LIMIT ?`,
    [userId, ...created.params, limit],
  );
  return rows.map((r) => ({
    modelId: r.model_id,
    modelName: r.model_name,
    marginPerHour: money((num(r.revenue) - num(r.cost)) / num(r.hours)),
    totalPrints: num(r.prints),
    totalRevenue: money(num(r.revenue)),
  }));
}
