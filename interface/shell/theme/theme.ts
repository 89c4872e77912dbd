// The one theme value of the interface, kept on the device. Every caller of
// useTheme shares it, so the user menu and the sidebar switch act alike.
import { useSyncExternalStore } from "react";

export type Theme = "dark" | "light";
export const THEME_STORAGE_KEY = "quorvane:theme";
export const THEMES: readonly Theme[] = ["dark", "light"];

function storage(): Storage | null {
  try {
    return typeof localStorage === "undefined" ? null : localStorage;
  } catch {
    return null;
  }
}

/** The stored theme; anything but "light" (including nothing) is dark. */
export function storedTheme(): Theme {
  return storage()?.getItem(THEME_STORAGE_KEY) === "light" ? "light" : "dark";
}

/** Sets the body class "theme-dark" or "theme-light" (and removes the other). */
export function applyThemeClass(theme: Theme): void {
  if (typeof document === "undefined" || !document.body) return;
  document.body.classList.toggle("theme-light", theme === "light");
  document.body.classList.toggle("theme-dark", theme !== "light");
}

let current: Theme | null = null;
const listeners = new Set<() => void>();

/** The theme in use, read from the device (and applied to the body) on first call. */
export function getTheme(): Theme {
  if (current === null) {
    current = storedTheme();
    applyThemeClass(current);
  }
  return current;
}

/** Switches the whole interface: body classes, device storage, every hook. */
export function setTheme(theme: Theme): void {
  const next: Theme = theme === "light" ? "light" : "dark";
  current = next;
  applyThemeClass(next);
  try {
    storage()?.setItem(THEME_STORAGE_KEY, next);
  } catch {
    // Storage full or blocked: the theme still applies for this run.
  }
  for (const listener of listeners) listener();
}

/** "dark" becomes "light"; anything else becomes "dark". */
export function toggleTheme(): void {
  setTheme(getTheme() === "dark" ? "light" : "dark");
}

/** Applies the stored theme before the first render. */
export function initTheme(): Theme {
  current = storedTheme();
  applyThemeClass(current);
  return current;
}

function subscribe(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

export interface ThemeApi {
  theme: Theme;
  toggle(): void;
  setTheme(theme: Theme): void;
}

export function useTheme(): ThemeApi {
  const theme = useSyncExternalStore(subscribe, getTheme, () => "dark" as Theme);
  return { theme, toggle: toggleTheme, setTheme };
}

/** For tests: forget the value read from storage. */
export function resetThemeForTests(): void {
  current = null;
}
