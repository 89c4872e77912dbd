import { useEffect, useId, type FormEvent, type ReactNode } from "react";
import { createPortal } from "react-dom";
import { useTranslation } from "react-i18next";
import { X } from "lucide-react";
import { useLatest } from "./useLatest";
import { useBrowserChecks } from "./useBrowserChecks";

export type ModalSize = "sm" | "md" | "lg" | "xl";
export const MODAL_WIDTHS: Record<ModalSize, number> = { sm: 420, md: 560, lg: 760, xl: 960 };

export interface ModalProps {
  open: boolean;
  title: ReactNode;
  onClose: () => void;
  onSubmit?: (event: FormEvent<HTMLFormElement>) => void;
  children?: ReactNode;
  footer?: ReactNode;
  size?: ModalSize;
}

export function Modal({ open, title, onClose, onSubmit, children, footer, size = "md" }: ModalProps) {
  const { t } = useTranslation();
  const titleId = useId();
  const close = useLatest(onClose);
  const checks = useBrowserChecks();
  const { clear } = checks;
  useEffect(() => {
    if (!open) clear();
  }, [open, clear]);

  useEffect(() => {
    if (!open) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") close.current();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [open, close]);

  if (!open) return null;

  const content = (
    <>
      <div className="modal-body">{children}</div>
      {footer !== undefined && footer !== null && <div className="modal-footer">{footer}</div>}
    </>
  );
  // Drawn at the end of the body, so a modal opened from inside a page form
  // never submits that form and sits above every page layer.
  return createPortal(
    <div className="modal-overlay" onMouseDown={(e) => e.stopPropagation()} onClick={(e) => e.stopPropagation()}>
      <div
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        className={`modal modal-${size}`}
        style={{ width: "100%", maxWidth: MODAL_WIDTHS[size] ?? MODAL_WIDTHS.md }}
      >
        <header className="modal-header">
          <h2 id={titleId} className="modal-title">{title}</h2>
          <button type="button" className="modal-close" aria-label={t("common.close")} onClick={onClose}>
            <X size={18} aria-hidden="true" />
          </button>
        </header>
        {onSubmit ? (
          <form
            className="modal-form"
            {...checks.handlers}
            onSubmit={(event) => {
              event.preventDefault();
              onSubmit(event);
            }}
          >
            {content}
            {checks.messages}
          </form>
        ) : (
          content
        )}
      </div>
    </div>,
    document.body,
  );
}
