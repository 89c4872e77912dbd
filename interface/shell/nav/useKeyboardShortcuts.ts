// Window-level shortcuts: the page's own search box, new print jobs, orders.
import { useEffect } from "react";
import { useNavigate } from "react-router";

/** Whether a key press comes from a text field, text area or choice box. */
export function inField(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  const tag = el?.tagName;
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT";
}

export function useKeyboardShortcuts(): void {
  const navigate = useNavigate();
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey)) return;
      const key = e.key.toLowerCase();
      if ((key === "k" || key === "f") && !e.shiftKey) {
        e.preventDefault();
        const box = document.querySelector<HTMLInputElement>(".search-input");
        if (box) {
          box.focus();
          box.select();
        }
      } else if (key === "n" && !inField(e.target)) {
        e.preventDefault();
        navigate(e.shiftKey ? "/orders" : "/print-jobs");
      }
    };
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [navigate]);
}
