// The sales at or after an instant, read as the schema keeps them: the hourly totals after
// the instant's own hour, and that hour's rows themselves, each compared as an instant.
// A window of 30 days then reads some 720 kept hours and one hour of sales, however many
// sales the account has.
import { stampBoundBefore } from "../../shell/data/stampBound";

const HOUR_MS = 3_600_000;

export interface SalesSince {
  /** `?1` the account, `?2` the instant, `?3` its text bound, `?4` the next full hour's stamp, `?5` that hour's key. */
  params: [string, string, string, string, string];
  /** The sales of the instant's hour at or after it (`sold_at >= ?3` bounds the index, julianday() decides). */
  edgeRows: string;
  /** The kept hours that follow. */
  keptHours: string;
}

export function salesSince(userId: string, since: Date): SalesSince {
  const next = new Date(Math.floor(since.getTime() / HOUR_MS) * HOUR_MS + HOUR_MS).toISOString();
  const hour = `${next.slice(0, 10)} ${next.slice(11, 13)}`;
  return {
    params: [userId, since.toISOString(), stampBoundBefore(since), `${hour}:00:00`, hour],
    edgeRows: "user_id = ?1 AND sold_at >= ?3 AND julianday(sold_at) >= julianday(?2) AND julianday(sold_at) < julianday(?4)",
    keptHours: "user_id = ?1 AND hour >= ?5",
  };
}
