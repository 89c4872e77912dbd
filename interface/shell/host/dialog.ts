// Native dialogs. What the user picks in open/save becomes readable and
// writable through the file facility for the rest of the run; a program
// picked in an open dialog that picks a slicer ({ pick: "slicer" }) may run
// as a slicer, in later runs too.
import { invoke } from "./host";

export interface DialogFilter { name: string; extensions: string[] }
export interface OpenOptions {
  title?: string; defaultPath?: string; multiple?: boolean; directory?: boolean; filters?: DialogFilter[];
  /** The dialog picks a slicer's executable: only such a pick may run. */
  pick?: "slicer";
}
export interface SaveOptions { title?: string; defaultPath?: string; filters?: DialogFilter[] }
export interface MessageOptions { title?: string; kind?: "info" | "warning" | "error"; okLabel?: string }

/** null when cancelled; a list when `multiple` is set. */
export function open(options: OpenOptions & { multiple: true }): Promise<string[] | null>;
export function open(options?: OpenOptions): Promise<string | null>;
export function open(options: OpenOptions = {}): Promise<string | string[] | null> {
  return invoke<string | string[] | null>("dialog|open", options);
}
export const save = (options: SaveOptions = {}) => invoke<string | null>("dialog|save", options);
/** The label of the button pressed, or null when the dialog was closed. */
export const message = (text: string, options: MessageOptions = {}) =>
  invoke<string | null>("dialog|message", { message: text, ...options });
