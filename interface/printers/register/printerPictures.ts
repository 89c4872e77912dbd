// Printer pictures: copied or downloaded into "printer-images" of the data
// folder under the printer's id. Downloads stop reading past 5 MiB.
import { copyFile, mkdir, stat, writeFile } from "../../shell/host/fs";
import { bytesOf, fetch as hostFetch } from "../../shell/host/http";
import { appDataDir, join } from "../../shell/host/path";
import { avatarImageSource } from "../../shell/theme/avatars";
import { setPrinterImage } from "./printersQueries";

export const PICTURE_FOLDER = "printer-images";
export const PICTURE_TYPES = ["jpg", "jpeg", "png", "webp"];
export const MAX_PICTURE_BYTES = 5 * 1024 * 1024;

const extensionOf = (name: string) => {
  const base = name.split(/[\\/]/).pop() ?? "";
  const dot = base.lastIndexOf(".");
  return dot < 0 ? "" : base.slice(dot + 1).toLowerCase();
};

const tooLarge = (size: string) => new Error(`Image too large: ${size} MB (max 5 MB)`);

async function pictureTarget(printerId: string, extension: string): Promise<string> {
  if (!/^[A-Za-z0-9-]+$/.test(printerId)) throw new Error(`Not a printer id: ${printerId}`);
  const folder = await join(await appDataDir(), PICTURE_FOLDER);
  await mkdir(folder, { recursive: true });
  return join(folder, `${printerId}.${extension}`);
}

/** Copies a picked file in as the printer's picture; gives the stored path. */
export async function pictureFromFile(userId: string, printerId: string, sourcePath: string): Promise<string> {
  const extension = extensionOf(sourcePath);
  if (!PICTURE_TYPES.includes(extension)) throw new Error(`Invalid image format: .${extension}. Allowed: ${PICTURE_TYPES.join(", ")}`);
  const { size } = await stat(sourcePath);
  if (size > MAX_PICTURE_BYTES) throw tooLarge((size / (1024 * 1024)).toFixed(1));
  const target = await pictureTarget(printerId, extension);
  await copyFile(sourcePath, target);
  await setPrinterImage(userId, printerId, target);
  return target;
}

/** Downloads a picture from an http(s) address; gives the stored path. */
export async function pictureFromUrl(userId: string, printerId: string, address: string): Promise<string> {
  let url: URL;
  try {
    url = new URL(address.trim());
  } catch {
    throw new Error(`Not an address: ${address}`);
  }
  if (url.protocol !== "http:" && url.protocol !== "https:") throw new Error("Only http and https addresses can be downloaded");
  const typed = extensionOf(url.pathname);
  const extension = PICTURE_TYPES.includes(typed) ? typed : "jpg";
  let response;
  try {
    response = await hostFetch(url.href, { method: "GET", maxBodyBytes: MAX_PICTURE_BYTES, responseType: "binary", timeoutMs: 60_000 });
  } catch (error) {
    if (/larger than the bound/.test(String(error))) throw tooLarge("> 5.0");
    throw error;
  }
  if (!response.ok) throw new Error(`Failed to download image: HTTP ${response.status}`);
  const bytes = bytesOf(response);
  if (bytes.length > MAX_PICTURE_BYTES) throw tooLarge((bytes.length / (1024 * 1024)).toFixed(1));
  const target = await pictureTarget(printerId, extension);
  await writeFile(target, bytes);
  await setPrinterImage(userId, printerId, target);
  return target;
}

/** A data address of the stored picture's bytes, or null when it cannot be read. */
export async function pictureSource(path: string | null): Promise<string | null> {
  if (!path) return null;
  return avatarImageSource(path).catch(() => null);
}
