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
const fromBase64 = (text: string): Uint8Array => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));

export const readTextFile = (path: string) => invoke<string>("fs|read_text_file", { path });
/** The file's bytes; with `offset` and `length`, only that part (one end of a file too large to read whole). */
export const readFile = async (path: string, part: { offset?: number; length?: number } = {}) =>
  fromBase64(await invoke<string>("fs|read_file", { path, ...part }));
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
