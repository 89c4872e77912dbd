// Where the notices stand while a dialog is open: never over its buttons. Beside the dialog when
// the room to its right holds a notice (narrowed to that room), otherwise lifted above its footer.

const MARGIN = 16;
/** The narrowest a notice is still read at beside a dialog. */
const MIN_BESIDE = 240;

export interface StackPlace {
  maxWidth: number | null;
  bottom: number | null;
}

const AT_REST: StackPlace = { maxWidth: null, bottom: null };

/** The place for the stack, given the window and the open dialog's box and footer top (none open: where it rests). */
export function stackPlace(windowSize: { width: number; height: number }, dialog: { right: number; footerTop: number } | null): StackPlace {
  if (!dialog) return AT_REST;
  const room = windowSize.width - dialog.right - 2 * MARGIN;
  if (room >= MIN_BESIDE) return { maxWidth: room, bottom: null };
  return { maxWidth: null, bottom: Math.max(MARGIN, windowSize.height - dialog.footerTop + MARGIN) };
}

function topDialog(): { right: number; footerTop: number } | null {
  const dialogs = document.querySelectorAll<HTMLElement>('[role="dialog"][aria-modal="true"]');
  const dialog = dialogs[dialogs.length - 1];
  if (!dialog) return null;
  const box = dialog.getBoundingClientRect();
  const footer = dialog.querySelector(".modal-footer")?.getBoundingClientRect();
  return { right: box.right, footerTop: footer ? footer.top : box.bottom };
}

/** Places `stack` clear of the open dialog and keeps it so while dialogs open, close, grow or the window changes; gives the stop. */
export function keepClearOfDialogs(stack: HTMLElement): () => void {
  const place = () => {
    const { maxWidth, bottom } = stackPlace({ width: window.innerWidth, height: window.innerHeight }, topDialog());
    stack.style.maxWidth = maxWidth === null ? "" : `${maxWidth}px`;
    stack.style.bottom = bottom === null ? "" : `${bottom}px`;
  };
  place();
  const changes = new MutationObserver(place);
  changes.observe(document.body, { childList: true, subtree: true });
  window.addEventListener("resize", place);
  return () => {
    changes.disconnect();
    window.removeEventListener("resize", place);
    stack.style.maxWidth = "";
    stack.style.bottom = "";
  };
}
