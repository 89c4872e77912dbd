// Printing an HTML fragment through the web view's print dialog (where the
// user may also print to PDF). The fragment goes into a hidden frame of its
// own; a second print replaces the first frame, so one frame remains.
import { escapeHtml } from "./rendering/documentTexts";

export const PRINT_FRAME_ID = "quorvane-print-frame";
export const PRINT_DELAY_MS = 400;
export const FRAME_REMOVAL_MS = 2000;

/** The complete page a fragment is printed as. */
export function printPage(title: string, fragment: string): string {
  return `<!doctype html><html><head><meta charset="utf-8"><title>${escapeHtml(title)}</title></head><body>${fragment}</body></html>`;
}

/** Prints the fragment; returns at once. Nothing is printed when the frame cannot be written. */
export function printHtml(title: string, fragment: string, doc: Document = document): void {
  doc.getElementById(PRINT_FRAME_ID)?.remove();
  const frame = doc.createElement("iframe");
  frame.id = PRINT_FRAME_ID;
  frame.setAttribute("aria-hidden", "true");
  frame.tabIndex = -1;
  Object.assign(frame.style, { position: "fixed", top: "-10000px", left: "-10000px", width: "210mm", height: "297mm", border: "0" });
  doc.body.appendChild(frame);
  const target = frame.contentDocument;
  const view = frame.contentWindow;
  if (!target || !view) {
    frame.remove();
    return;
  }
  try {
    target.open();
    target.write(printPage(title, fragment));
    target.close();
  } catch (error) {
    console.warn("[print] the document could not be written", error);
    frame.remove();
    return;
  }
  setTimeout(() => {
    if (!frame.isConnected) return; // a later print took its place
    view.focus();
    view.print();
    setTimeout(() => frame.remove(), FRAME_REMOVAL_MS);
  }, PRINT_DELAY_MS);
}

export const WINDOW_PRINT_DELAY_MS = 500;

/** Prints the fragment from a window of its own (the register's print view); false when no window opened. */
export function printInWindow(title: string, fragment: string, opener: Pick<Window, "open"> = window): boolean {
  const view = opener.open("", "_blank");
  if (!view) return false;
  view.document.open();
  view.document.write(printPage(title, fragment));
  view.document.close();
  setTimeout(() => {
    view.focus();
    view.print();
  }, WINDOW_PRINT_DELAY_MS);
  return true;
}
