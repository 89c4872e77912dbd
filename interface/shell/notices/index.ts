export { EventBus, eventBus, type BusEvent, type BusHandler } from "./eventBus";
export { ToastProvider, useToast, TOAST_DURATION_MS, TOAST_ACTION_DURATION_MS } from "./ToastProvider";
export type { Toast, ToastApi, ToastKind, ToastAction } from "./ToastProvider";
export { ConfirmProvider, useConfirm, type ConfirmOptions } from "./ConfirmProvider";
