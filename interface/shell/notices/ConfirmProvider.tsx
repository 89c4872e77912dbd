import { createContext, useCallback, useContext, useEffect, useId, useRef, useState, type ReactNode } from "react";
import { useTranslation } from "react-i18next";

export interface ConfirmOptions {
  title?: string;
  message: string;
  confirmText?: string;
  cancelText?: string;
  danger?: boolean;
}

type ConfirmFn = (options: ConfirmOptions) => Promise<boolean>;

const ConfirmContext = createContext<{ confirm: ConfirmFn } | null>(null);

interface OpenQuestion {
  options: ConfirmOptions;
  answer: (value: boolean) => void;
}

export function ConfirmProvider({ children }: { children: ReactNode }) {
  const { t } = useTranslation();
  const [open, setOpen] = useState<OpenQuestion | null>(null);
  const current = useRef<OpenQuestion | null>(null);
  const confirmButton = useRef<HTMLButtonElement>(null);

  const answer = useCallback((value: boolean) => {
    const question = current.current;
    current.current = null;
    setOpen(null);
    question?.answer(value);
  }, []);

  const confirm = useCallback<ConfirmFn>((options) => {
    // One question at a time: a new one answers the open one with "no".
    current.current?.answer(false);
    return new Promise<boolean>((resolve) => {
      const question = { options, answer: resolve };
      current.current = question;
      setOpen(question);
    });
  }, []);

  useEffect(() => {
    if (!open) return;
    confirmButton.current?.focus();
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape" || event.key === "Enter") {
        event.preventDefault();
        event.stopPropagation();
        answer(event.key === "Enter");
      }
    };
    window.addEventListener("keydown", onKey, true);
    return () => window.removeEventListener("keydown", onKey, true);
  }, [open, answer]);

  const [api] = useState(() => ({ confirm }));
  const titleId = useId();

  return (
    <ConfirmContext.Provider value={api}>
      {children}
      {open && (
        <div className="modal-backdrop">
          <div className="confirm-dialog" role="dialog" aria-modal="true" aria-labelledby={titleId} style={{ maxWidth: 420 }}>
            <h2 className="confirm-title" id={titleId}>{open.options.title ?? t("common.confirm")}</h2>
            <p className="confirm-message">{open.options.message}</p>
            <div className="confirm-actions">
              <button type="button" className="btn" onClick={() => answer(false)}>
                {open.options.cancelText ?? t("common.cancel")}
              </button>
              <button
                ref={confirmButton}
                type="button"
                className={open.options.danger ? "btn btn-danger" : "btn btn-primary"}
                onClick={() => answer(true)}
              >
                {open.options.confirmText ?? t("common.confirm")}
              </button>
            </div>
          </div>
        </div>
      )}
    </ConfirmContext.Provider>
  );
}

export function useConfirm(): { confirm: ConfirmFn } {
  const api = useContext(ConfirmContext);
  if (!api) throw new Error("useConfirm must be used within ConfirmProvider");
  return api;
}
