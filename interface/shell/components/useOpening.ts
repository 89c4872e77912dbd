import { useState } from "react";

/**
 * Calls `reset` in the very render in which a dialog opens, or is opened on another subject, so
 * that its first paint already shows what it was opened on. Resetting from an effect paints the
 * previous state first, and a quick user types into a form that is then overwritten.
 */
export function useOpening<S>(open: boolean, subject: S, reset: (subject: S) => void): void {
  const [seen, setSeen] = useState<{ open: boolean; subject: S } | null>(null);
  if (seen === null || seen.open !== open || (open && seen.subject !== subject)) {
    // Setting state while rendering makes React render again at once, before anything is drawn.
    setSeen({ open, subject });
    if (open) reset(subject);
  }
}
