// Product photos of models: the scenes and prompts, and saving a generated
// picture as the model's photo. Only bytes that carry a PNG, JPEG or WebP
// signature within the size bound are written, under the model's own id.
import { execute, query } from "../shell/data/db";
import { logAudit } from "../shell/audit/auditLog";
import { bytesOf, fetch } from "../shell/host/http";
import { mkdir, writeFile } from "../shell/host/fs";
import { resolveDirectory } from "../shell/host/path";
import { requireModuleLevel } from "../shell/permissions/permissions";
import { isValidStlOwner } from "../production/stl";

export const PHOTO_FOLDER = "product_photos";
export const MAX_PHOTO_BYTES = 20 * 1024 * 1024;

export const PHOTO_SCENES: Record<string, string> = {
  desk: "modern office desk with soft natural lighting, clean minimal background",
  studio: "professional product photography studio, white background, soft shadows, commercial lighting",
  shelf: "modern display shelf in a bright showroom, elegant product presentation",
  workshop: "organized 3D printing workshop, technical environment, warm lighting",
  lifestyle: "cozy home interior, natural daylight from window, lifestyle product shot",
  outdoor: "outdoor garden table, natural sunlight, green plants in background, fresh atmosphere",
  ecommerce: "clean white e-commerce product photo, centered, soft gradient shadow, professional packshot",
};
export const SCENE_KEYS = [...Object.keys(PHOTO_SCENES), "custom"] as const;

/** Bria places the captured model in the scene; the others draw it from a description. */
export function photoPrompt(providerId: string, sceneText: string, modelName: string): string {
  const scene = sceneText.trim();
  if (!scene) return "";
  if (providerId === "bria") return scene;
  return `Professional product photography of a 3D printed "${modelName}" placed on ${scene}. High quality, sharp focus, commercial grade.`;
}

/** The picture's kind by its first bytes, or null when it is none of PNG, JPEG and WebP. */
export function imageKind(bytes: Uint8Array): "png" | "jpeg" | "webp" | null {
  const at = (i: number, ...values: number[]) => values.every((v, k) => bytes[i + k] === v);
  if (at(0, 0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a)) return "png";
  if (at(0, 0xff, 0xd8, 0xff)) return "jpeg";
  if (at(0, 0x52, 0x49, 0x46, 0x46) && at(8, 0x57, 0x45, 0x42, 0x50)) return "webp";
  return null;
}

function fromBase64(data: string): Uint8Array {
  const binary = atob(data);
  return Uint8Array.from(binary, (c) => c.charCodeAt(0));
}

/** The bytes of a generated picture: a data address decoded, any other address downloaded. */
export async function photoBytes(result: string): Promise<Uint8Array> {
  const data = /^data:image\/[a-z+.-]+;base64,(.*)$/is.exec(result);
  let bytes: Uint8Array;
  if (data) {
    if (data[1].length > (MAX_PHOTO_BYTES * 4) / 3 + 4) throw new Error("photo.errors.tooLarge");
    bytes = fromBase64(data[1]);
  } else {
    const response = await fetch(result, { method: "GET", responseType: "binary", maxBodyBytes: MAX_PHOTO_BYTES, timeoutMs: 120_000 });
    if (!response.ok) throw new Error(`Failed to download image: ${response.status}`);
    bytes = bytesOf(response);
  }
  if (bytes.byteLength > MAX_PHOTO_BYTES) throw new Error("photo.errors.tooLarge");
  if (!imageKind(bytes)) throw new Error("photo.errors.notImage");
  return bytes;
}

/** Writes the picture as the account's model's photo and stores its path and prompt. */
export async function saveProductPhoto(accountId: string, modelId: string, bytes: Uint8Array, prompt: string, now = new Date()): Promise<string> {
  if (!imageKind(bytes) || bytes.byteLength > MAX_PHOTO_BYTES) throw new Error("photo.errors.notImage");
  await requireModuleLevel(accountId, "models", "edit");
  const [model] = await query<{ id: string; photo_path: string | null; photo_prompt: string | null }>(
    "SELECT id, photo_path, photo_prompt FROM models WHERE id = ? AND user_id = ?", [modelId, accountId]);
  // The file is named by the stored id alone, which cannot leave the folder.
  if (!model || !isValidStlOwner(model.id)) throw new Error("models.errors.gone");
  const relative = `${PHOTO_FOLDER}/${model.id}.png`;
  await mkdir(await resolveDirectory("AppData", PHOTO_FOLDER), { recursive: true });
  await writeFile(await resolveDirectory("AppData", relative), bytes);
  const result = await execute("UPDATE models SET photo_path = ?, photo_prompt = ?, updated_at = ? WHERE id = ? AND user_id = ?",
    [relative, prompt, now.toISOString(), model.id, accountId]);
  if (result.rowsAffected !== 1) throw new Error("models.errors.gone");
  void logAudit({
    userId: accountId, module: "models", recordId: model.id, operation: "update",
    changedFields: [
      { field: "photo_path", oldValue: model.photo_path, newValue: relative },
      { field: "photo_prompt", oldValue: model.photo_prompt, newValue: prompt },
    ],
  });
  return relative;
}
