// Test fixture: catalogue models with tags.
import { v4 as uuidv4 } from "uuid";
import { execute } from "../../shell/data/db";

export async function insertModel(userId: string, name: string, extra: { description?: string | null; notes?: string | null; tags?: string[] } = {}): Promise<string> {
  const id = uuidv4();
  await execute("INSERT INTO models (id, user_id, name, description, notes) VALUES (?, ?, ?, ?, ?)", [
    id, userId, name, extra.description ?? null, extra.notes ?? null,
  ]);
  for (const tag of extra.tags ?? []) {
    await execute("INSERT INTO model_tags (id, user_id, model_id, tag) VALUES (?, ?, ?, ?)", [uuidv4(), userId, id, tag]);
  }
  return id;
}
