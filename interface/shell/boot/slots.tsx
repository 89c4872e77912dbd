// The shell's visual parts, under the names the shell draws them by.
export { Sidebar, TopBar, HomeLauncher, GlobalSearch, useKeyboardShortcuts } from "../nav";
export { NotificationBell } from "../drawer/NotificationBell";
export { DrawerChannels } from "../drawer/DrawerChannels";
