// Desktop notifications (the desktop's notification service).
import { invoke } from "./host";

export interface NotificationOptions { title: string; body?: string; icon?: string }

export const isPermissionGranted = () => invoke<boolean>("notification|is_permission_granted", {});
export const requestPermission = () => invoke<"granted" | "denied" | "default">("notification|request_permission", {});
export const sendNotification = (options: NotificationOptions | string) =>
  invoke<null>("notification|notify", typeof options === "string" ? { title: options } : options);
