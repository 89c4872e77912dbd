// The models a listing can be made of.
import { query } from "../../shell/data/db";

export interface ListingModel {
  id: string;
  name: string;
  default_price: number | null;
  description: string | null;
  [key: string]: unknown;
}

export const listListingModels = (userId: string) =>
  query<ListingModel>("SELECT id, name, default_price, description FROM models WHERE user_id=? ORDER BY name ASC", [userId]);
