export const interfaceRoot: string;
/** Every key of the dictionaries with the folder whose file holds it ("shell", "sales", ...). */
export function keyOwners(): Map<string, string>;
/** The imports of a file as absolute paths. */
export function importsOf(file: string): { static: string[]; dynamic: string[] };
/** The files reached from `entry` (relative to the interface folder), through dynamic imports too when asked. */
export function reachedFiles(entry: string, options?: { dynamic?: boolean }): Set<string>;
/** The frame around the pages, loaded once the first sign-in screen is drawn. */
export const SIGNED_IN_SHELL: string;
/** The files the start page loads before anything is clicked: the entry, the shell it loads at once, the signed-in shell, and their static imports. */
export function startPageFiles(): Set<string>;
/** The dynamic imports made by any of `files` that lead outside them. */
export function dynamicImportsOf(files: Set<string>): string[];
/** The keys (or key heads, ending in "…") that a file names, each with the folder that holds it. */
export function keysNamedIn(file: string): Map<string, string>;
/** The subsystem dictionaries that `files` need, each with an example key and file. */
export function dictionariesNeeded(files: Iterable<string>): Map<string, { key: string; file: string }>;
