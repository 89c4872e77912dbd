import "./tokens.css";

export { useTheme, getTheme, setTheme, toggleTheme, initTheme, storedTheme, applyThemeClass, THEME_STORAGE_KEY, THEMES } from "./theme";
export type { Theme, ThemeApi } from "./theme";
export { cssVar, systemAccent, marketplaceColour } from "./tokens";
export type { SystemId, MarketplaceId } from "./tokens";
