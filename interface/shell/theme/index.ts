import "./tokens.css";

export { useTheme, getTheme, setTheme, toggleTheme, initTheme, storedTheme, applyThemeClass, THEME_STORAGE_KEY, THEMES } from "./theme";
export type { Theme, ThemeApi } from "./theme";
export { cssVar, systemAccent, marketplaceColour } from "./tokens";
export type { SystemId, MarketplaceId } from "./tokens";
export { uploadAvatar, removeAvatar, avatarImageSource, avatarExtension, avatarFolder, AVATAR_TYPES, AVATAR_FOLDER } from "./avatars";
export { avatarInitials, avatarColour, generatedAvatarSvg, generatedAvatarUrl, AVATAR_PALETTE } from "./avatarPicture";
export type { AvatarUser } from "./avatarPicture";
export { UserAvatar } from "./UserAvatar";
export type { UserAvatarProps } from "./UserAvatar";
export { AppIcon, AppLogo, BrandMark } from "./Brand";
