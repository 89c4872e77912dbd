import { createContext, useCallback, useContext, useEffect, useLayoutEffect, useMemo, useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { AlertCircle, AlertTriangle, CheckCircle2, Info, X } from "lucide-react";
import { joinPieces, piecesOf, type TextPiece } from "../i18n/recentTexts";
import { keepClearOfDialogs } from "./clearOfDialogs";

export type ToastKind = "info" | "success" | "warning" | "error";

export interface ToastAction {
  label: string;
  onClick: () => void;
}

export interface Toast {
  id: number;
  kind: ToastKind;
  /** The message as the dictionary texts it was made of, so that it follows a change of language. */
  message: TextPiece[];
  action?: ToastAction & { text: TextPiece[] };
}

export const TOAST_DURATION_MS = 4_000;
export const TOAST_ACTION_DURATION_MS = 8_000;

export interface ToastApi {
  notify(message: string, kind?: ToastKind, durationMs?: number): void;
  success(message: string, durationMs?: number): void;
  error(message: string, durationMs?: number): void;
  notifyWithAction(message: string, action: ToastAction, kind?: ToastKind, durationMs?: number): void;
}

const ToastContext = createContext<ToastApi | null>(null);

const icons = { success: CheckCircle2, warning: AlertTriangle, error: AlertCircle, info: Info } as const;

export function ToastProvider({ children }: { children: ReactNode }) {
  const { t } = useTranslation();
  const [toasts, setToasts] = useState<Toast[]>([]);
  const nextId = useRef(1);
  const timers = useRef(new Map<number, ReturnType<typeof setTimeout>>());
  // A save that ends after the provider is gone must not leave a timer behind.
  const gone = useRef(false);
  const stack = useRef<HTMLDivElement>(null);
  const showing = toasts.length > 0;
  // Placed before the notices are painted, and only while there are some.
  useLayoutEffect(() => (showing && stack.current ? keepClearOfDialogs(stack.current) : undefined), [showing]);

  const remove = useCallback((id: number) => {
    const timer = timers.current.get(id);
    if (timer !== undefined) clearTimeout(timer);
    timers.current.delete(id);
    setToasts((list) => list.filter((t) => t.id !== id));
  }, []);

  const push = useCallback(
    (message: string, kind: ToastKind, durationMs: number, action?: ToastAction) => {
      if (gone.current) return;
      const id = nextId.current++;
      const toast: Toast = { id, kind, message: piecesOf(message), action: action && { ...action, text: piecesOf(action.label) } };
      setToasts((list) => [...list, toast]);
      timers.current.set(id, setTimeout(() => remove(id), durationMs));
    },
    [remove],
  );

  useEffect(() => {
    const pending = timers.current;
    gone.current = false;
    return () => {
      gone.current = true;
      for (const timer of pending.values()) clearTimeout(timer);
      pending.clear();
    };
  }, []);

  // Made anew whenever the list changes, as consumers expect.
  const api = useMemo<ToastApi>(
    () => ({
      notify: (message, kind = "info", durationMs = TOAST_DURATION_MS) => push(message, kind, durationMs),
      success: (message, durationMs = TOAST_DURATION_MS) => push(message, "success", durationMs),
      error: (message, durationMs = TOAST_DURATION_MS) => push(message, "error", durationMs),
      notifyWithAction: (message, action, kind = "info", durationMs = TOAST_ACTION_DURATION_MS) =>
        push(message, kind, durationMs, action),
    }),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [push, toasts],
  );

  return (
    <ToastContext.Provider value={api}>
      {children}
      <div ref={stack} className="toast-stack" role="status" aria-live="polite">
        {toasts.map((toast) => {
          const Icon = icons[toast.kind];
          return (
            <div key={toast.id} className={`toast toast-${toast.kind}`} data-testid="toast">
              <Icon size={18} aria-hidden="true" />
              <span className="toast-message">{joinPieces(toast.message, t)}</span>
              {toast.action && (
                <button
                  type="button"
                  className="toast-action"
                  onClick={() => {
                    toast.action?.onClick();
                    remove(toast.id);
                  }}
                >
                  {joinPieces(toast.action.text, t)}
                </button>
              )}
              <button type="button" className="toast-close" aria-label={t("common.close")} onClick={() => remove(toast.id)}>
                <X size={14} aria-hidden="true" />
              </button>
            </div>
          );
        })}
      </div>
    </ToastContext.Provider>
  );
}

export function useToast(): ToastApi {
  const api = useContext(ToastContext);
  if (!api) throw new Error("useToast must be used within ToastProvider");
  return api;
}
