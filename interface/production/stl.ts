// The private copies of the models' STL meshes, kept under the application-data
// folder so that a model keeps its mesh when the user's own file moves away.
import { open } from "../shell/host/dialog";
import { copyFile, exists, mkdir, readFileInParts, remove, rename } from "../shell/host/fs";
import { resolveDirectory } from "../shell/host/path";

export const STL_FOLDER = "stl_models";
/**
 * The largest stored mesh that is drawn: the page holds the file and its geometry
 * (several times the file) at once. Storing a larger file works; it is not previewed.
 */
export const STL_PREVIEW_LIMIT = 128 * 1024 * 1024;

export interface StoredStl {
  relativePath: string;
  filename: string;
}

// Owner ids are UUID-like; anything else could name a file outside the store.
const OWNER_ID = /^[A-Za-z0-9_-]{1,128}$/;
const STORED_PATH = /^stl_models\/([A-Za-z0-9_-]{1,128})\.stl$/;

export class StlPathError extends Error {}

export function isValidStlOwner(ownerId: string): boolean {
  return OWNER_ID.test(ownerId);
}

/** The store's relative path of an owner's file; throws on an id that is not a plain name. */
export function storedStlPath(ownerId: string): string {
  if (!isValidStlOwner(ownerId)) throw new StlPathError(`Not a valid STL owner id: ${JSON.stringify(ownerId)}`);
  return `${STL_FOLDER}/${ownerId}.stl`;
}

/** Only "stl_models/<name>.stl" is a stored file: no "..", nothing absolute, no sub-folders. */
export function isStoredStlPath(relativePath: string): boolean {
  return STORED_PATH.test(relativePath);
}

/** The absolute path of a stored file; throws when the relative path is not one of the store's. */
export async function resolveStoredStl(relativePath: string): Promise<string> {
  if (!isStoredStlPath(relativePath)) throw new StlPathError(`Not a stored STL path: ${JSON.stringify(relativePath)}`);
  return resolveDirectory("AppData", relativePath);
}

/** The last component of a picked path, split at "/" and "\". */
export function pickedFileName(path: string, ownerId: string): string {
  const last = path.split(/[\\/]/).pop() ?? "";
  return last || `${ownerId}.stl`;
}

/**
 * Copies the file at `sourcePath` in as the owner's stored file, replacing an earlier one.
 * The host copies it: the bytes never pass through the page, whatever the file's size. The
 * copy is made beside the target and renamed over it, so a failed copy leaves the earlier file.
 */
export async function storeStlFile(ownerId: string, sourcePath: string): Promise<StoredStl> {
  const relativePath = storedStlPath(ownerId);
  await mkdir(await resolveDirectory("AppData", STL_FOLDER), { recursive: true });
  const target = await resolveStoredStl(relativePath);
  const partial = `${target}.part`;
  try {
    await copyFile(sourcePath, partial);
    await rename(partial, target);
  } catch (error) {
    if (await exists(partial).catch(() => false)) await remove(partial).catch(() => undefined);
    throw error;
  }
  return { relativePath, filename: pickedFileName(sourcePath, ownerId) };
}

/** Lets the user choose an STL file and stores it for the owner; null when the dialog is cancelled. */
export async function pickAndStoreStl(ownerId: string): Promise<StoredStl | null> {
  storedStlPath(ownerId);
  const picked = await open({ multiple: false, filters: [{ name: "STL", extensions: ["stl"] }] });
  if (!picked) return null;
  return storeStlFile(ownerId, picked);
}

/** The stored file's bytes; a file past STL_PREVIEW_LIMIT is refused with FileTooLargeError. */
export async function loadStoredStl(relativePath: string): Promise<ArrayBuffer> {
  const bytes = await readFileInParts(await resolveStoredStl(relativePath), { maxBytes: STL_PREVIEW_LIMIT });
  return bytes.byteLength === bytes.buffer.byteLength ? (bytes.buffer as ArrayBuffer)
    : (bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength) as ArrayBuffer);
}

/** The stored file's bytes, or null (with a console line) on any error. */
export async function readStoredStl(relativePath: string): Promise<ArrayBuffer | null> {
  try {
    return await loadStoredStl(relativePath);
  } catch (error) {
    console.error("STL read error", error);
    return null;
  }
}

/** Deletes a stored file when it exists; errors go to the console, never to the caller. */
export async function removeStoredStl(relativePath: string): Promise<void> {
  try {
    const path = await resolveStoredStl(relativePath);
    if (await exists(path)) await remove(path);
  } catch (error) {
    console.error("STL remove error", error);
  }
}
