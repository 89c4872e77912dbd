// File facility: paths must be absolute and inside the window's scopes
// (application folders, slicer profile folders, dialog-picked paths).
import { invoke, listen } from "./host";
import type { UnlistenFn } from "./host";

export interface FileInfo {
  isFile: boolean; isDirectory: boolean; isSymlink: boolean; size: number;
  mtime: number; atime: number; birthtime: number | null; readonly: boolean;
  mode: number; uid: number; gid: number; nlink: number; ino: number; dev: number;
}
export interface DirEntry { name: string; isDirectory: boolean; isFile: boolean; isSymlink: boolean }
export interface WatchEvent { type: "create" | "modify" | "remove" | "rename" | "attributes"; paths: string[] }

const toBase64 = (bytes: Uint8Array): string => {
  let s = "";
  for (let i = 0; i < bytes.length; i += 0x8000) s += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
  return btoa(s);
};
const fromBase64 = (text: string): Uint8Array => {
  const binary = atob(text);
  const out = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) out[i] = binary.charCodeAt(i);
  return out;
};

/** The most one read hands back; the host refuses a larger one. */
export const MAX_READ_BYTES = 32 * 1024 * 1024;
/** The size of each part a whole-file read asks for. */
const READ_PART_BYTES = 8 * 1024 * 1024;

/** A file past the size its reader accepts; refused before any of it is read. */
export class FileTooLargeError extends Error {
  override name = "FileTooLargeError";
  constructor(readonly path: string, readonly size: number, readonly limit: number) {
    super(`${path} is ${size} bytes; at most ${limit} bytes (${Math.floor(limit / (1024 * 1024))} MiB) are read`);
  }
}

export interface WholeReadOptions {
  /** Files larger than this are refused with FileTooLargeError. */
  maxBytes: number;
  /** Bytes read so far and the file's size, after each part. */
  onProgress?(read: number, size: number): void;
  /** Stops between parts; the read then rejects with the signal's reason. */
  signal?: AbortSignal;
}

export const readTextFile = (path: string) => invoke<string>("fs|read_text_file", { path });
/** The file's bytes; with `offset` and `length`, only that part (one end of a file too large to read whole). */
export const readFile = async (path: string, part: { offset?: number; length?: number } = {}) =>
  fromBase64(await invoke<string>("fs|read_file", { path, ...part }));
/**
 * A whole file, read in parts so that no single message is large: for files that
 * may exceed one read. A file past `maxBytes` is refused before reading.
 */
export async function readFileInParts(path: string, options: WholeReadOptions): Promise<Uint8Array> {
  const { size } = await stat(path);
  if (size > options.maxBytes) throw new FileTooLargeError(path, size, options.maxBytes);
  const out = new Uint8Array(size);
  let read = 0;
  while (read < size) {
    options.signal?.throwIfAborted();
    const part = await readFile(path, { offset: read, length: Math.min(READ_PART_BYTES, size - read) });
    if (part.length === 0) break; // the file got shorter meanwhile
    out.set(part, read);
    read += part.length;
    options.onProgress?.(read, size);
  }
  options.signal?.throwIfAborted();
  return read === size ? out : out.subarray(0, read);
}

export const writeTextFile = (path: string, contents: string, opts: { append?: boolean; create?: boolean } = {}) =>
  invoke<null>("fs|write_text_file", { path, contents, ...opts });
export const writeFile = (path: string, data: Uint8Array, opts: { append?: boolean; create?: boolean } = {}) =>
  invoke<null>("fs|write_file", { path, data: toBase64(data), ...opts });
export const readDir = (path: string) => invoke<DirEntry[]>("fs|read_dir", { path });
export const stat = (path: string) => invoke<FileInfo>("fs|stat", { path });
export const lstat = (path: string) => invoke<FileInfo>("fs|lstat", { path });
export const exists = (path: string) => invoke<boolean>("fs|exists", { path });
export const mkdir = (path: string, opts: { recursive?: boolean } = {}) => invoke<null>("fs|mkdir", { path, ...opts });
export const remove = (path: string, opts: { recursive?: boolean } = {}) => invoke<null>("fs|remove", { path, ...opts });
export const rename = (oldPath: string, newPath: string) => invoke<null>("fs|rename", { oldPath, newPath });
export const copyFile = (fromPath: string, toPath: string) => invoke<null>("fs|copy_file", { fromPath, toPath });
export const truncate = (path: string, len = 0) => invoke<null>("fs|truncate", { path, len });

/** Watches paths; the returned function stops the watch. */
export async function watch(
  paths: string | string[],
  handler: (event: WatchEvent) => void,
  opts: { recursive?: boolean } = {},
): Promise<UnlistenFn> {
  const event = `fs://watch/${crypto.randomUUID()}`;
  const unlisten = await listen<WatchEvent>(event, (payload) => handler(payload as WatchEvent));
  try {
    const id = await invoke<number>("fs|watch", { paths: ([] as string[]).concat(paths), event, ...opts });
    return async () => {
      await unlisten();
      await invoke<null>("fs|unwatch", { id });
    };
  } catch (e) {
    await unlisten();
    throw e;
  }
}
