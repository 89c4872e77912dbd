import { useEffect, useId, useRef, type CSSProperties, type ReactNode } from "react";
import { useTranslation } from "react-i18next";
import { X } from "lucide-react";
import { useLatest } from "./useLatest";

export interface SidePanelProps {
  isOpen: boolean;
  onClose: () => void;
  title: ReactNode;
  accent?: string;
  width?: string;
  dismissOnOutsideClick?: boolean;
  children?: ReactNode;
}

/** Delay before outside presses count, so the press that opened the panel does not close it. */
export const OUTSIDE_DISMISS_DELAY_MS = 50;

export function SidePanel({
  isOpen,
  onClose,
  title,
  accent = "var(--accent)",
  width = "40%",
  dismissOnOutsideClick = false,
  children,
}: SidePanelProps) {
  const { t } = useTranslation();
  const titleId = useId();
  const panel = useRef<HTMLElement>(null);
  const close = useLatest(onClose);

  useEffect(() => {
    if (!isOpen) return;
    const onKey = (event: KeyboardEvent) => {
      if (event.key === "Escape") close.current();
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [isOpen, close]);

  useEffect(() => {
    if (!isOpen || !dismissOnOutsideClick) return;
    const onPress = (event: MouseEvent) => {
      if (panel.current && !panel.current.contains(event.target as Node)) close.current();
    };
    const timer = setTimeout(() => document.addEventListener("mousedown", onPress), OUTSIDE_DISMISS_DELAY_MS);
    return () => {
      clearTimeout(timer);
      document.removeEventListener("mousedown", onPress);
    };
  }, [isOpen, dismissOnOutsideClick, close]);

  const style = { "--side-panel-width": width, "--side-panel-accent": accent } as CSSProperties;
  return (
    <aside
      ref={panel}
      className={isOpen ? "side-panel side-panel--open" : "side-panel"}
      aria-labelledby={titleId}
      aria-hidden={!isOpen}
      inert={!isOpen}
      style={style}
    >
      <header className="side-panel-header">
        <h2 id={titleId} className="side-panel-title">{title}</h2>
        <button type="button" className="side-panel-close" aria-label={t("common.closePanel")} onClick={onClose}>
          <X size={18} aria-hidden="true" />
        </button>
      </header>
      <div className="side-panel-body">{children}</div>
    </aside>
  );
}
