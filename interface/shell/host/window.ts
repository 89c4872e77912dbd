// Read-only queries about the window "main" (and the maximise toggle).
import { invoke } from "./host";

export interface Size { width: number; height: number }
export interface Position { x: number; y: number }
export interface Monitor { name: string; size: Size; position: Position; scaleFactor: number }

const q = <T>(op: string) => () => invoke<T>(`window|${op}`, {});
export const innerSize = q<Size>("inner_size");
export const outerSize = q<Size>("outer_size");
export const innerPosition = q<Position>("inner_position");
export const outerPosition = q<Position>("outer_position");
export const scaleFactor = q<number>("scale_factor");
export const title = q<string>("title");
export const theme = q<"light" | "dark">("theme");
export const isMaximized = q<boolean>("is_maximized");
export const isMinimized = q<boolean>("is_minimized");
export const isFullscreen = q<boolean>("is_fullscreen");
export const isFocused = q<boolean>("is_focused");
export const isVisible = q<boolean>("is_visible");
export const currentMonitor = q<Monitor | null>("current_monitor");
export const primaryMonitor = q<Monitor | null>("primary_monitor");
export const availableMonitors = q<Monitor[]>("available_monitors");
export const toggleMaximize = q<null>("internal_toggle_maximize");
