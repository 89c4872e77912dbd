// Window-level shortcuts: the page's own search box, new print jobs, orders.
// Ctrl+K belongs to the global search alone: its dialog takes the focus, and a
// page box focused by the same key press would take the typing behind it.
import { useLayoutEffect } from "react";
import { useNavigate } from "react-router";

/** Whether a key press comes from a text field, text area or choice box. */
export function inField(target: EventTarget | null): boolean {
  const el = target as HTMLElement | null;
  const tag = el?.tagName;
  return tag === "INPUT" || tag === "TEXTAREA" || tag === "SELECT";
}

/** The first search box the user can reach: inside the topmost open modal dialog, else on the page. */
function reachableSearchBox(): HTMLInputElement | null {
  const dialogs = document.querySelectorAll<HTMLElement>('[aria-modal="true"]');
  const scope: ParentNode = dialogs.length > 0 ? dialogs[dialogs.length - 1]! : document;
  return scope.querySelector<HTMLInputElement>(".search-input");
}

export function useKeyboardShortcuts(): void {
  const navigate = useNavigate();
  // Listening from the commit on: a chord pressed as soon as the shell is drawn is not lost.
  useLayoutEffect(() => {
    const onKey = (e: KeyboardEvent) => {
      if (!(e.ctrlKey || e.metaKey)) return;
      const key = e.key.toLowerCase();
      if (key === "f" && !e.shiftKey) {
        e.preventDefault();
        const box = reachableSearchBox();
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
