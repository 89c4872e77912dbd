// The account's rows of allegro_offers with the linked model's name (only a
// model of the same account is named), newest first.
import { query } from "../../shell/data/db";

export interface AllegroOfferRow {
  id: string;
  model_id: string | null;
  model_name: string | null;
  allegro_offer_id: string | null;
  title: string;
  price: number;
  quantity: number;
  status: string;
  created_at: string;
  [key: string]: unknown;
}

export const listAllegroOffers = (userId: string) =>
  query<AllegroOfferRow>(
    `SELECT o.*, m.name AS model_name FROM allegro_offers o LEFT JOIN models m ON m.id = o.model_id AND m.user_id = o.user_id
      WHERE o.user_id = ? ORDER BY julianday(o.created_at) DESC`,
    [userId],
  );
