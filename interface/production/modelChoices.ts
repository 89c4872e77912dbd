// The model choice of the plan's, the recurring orders' and post-production's
// dialogs: searched in SQL as the user types. Its own file, so a page that only
// offers the choice does not take in the plan's module and its texts.
import { query } from "../shell/data/db";
import { holdsNeedle, searchNeedle } from "../shell/data/textSearch";

const CHOICES_SHOWN = 50;

/** The first models of the account, by name, whose name contains the text. */
export function searchModelChoices(userId: string, text: string) {
  const q = searchNeedle(text);
  return query<{ id: string; name: string }>(
    `SELECT id, name FROM models WHERE user_id = ?${q ? ` AND ${holdsNeedle("name")}` : ""} ORDER BY name LIMIT ${CHOICES_SHOWN}`,
    q ? [userId, q] : [userId],
  );
}
