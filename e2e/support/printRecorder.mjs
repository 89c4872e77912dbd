// Frames and popups print into a recorder instead of the browser's dialog.
export const PRINT_RECORDER = `(() => {
  const record = (win) => {
    try {
      win.print = () => {
        const top = window.top;
        top.__prints = top.__prints || [];
        top.__prints.push({ title: win.document.title, html: win.document.documentElement.outerHTML, frames: top.document.querySelectorAll("#quorvane-print-frame").length });
      };
    } catch {}
  };
  record(window);
  const open = window.open;
  window.open = function (...args) {
    const w = open.apply(this, args);
    if (w) record(w);
    return w;
  };
  const observer = new MutationObserver(() => {
    for (const f of document.querySelectorAll("iframe")) if (f.contentWindow) record(f.contentWindow);
  });
  document.addEventListener("DOMContentLoaded", () => observer.observe(document.body, { childList: true, subtree: true }));
})();`;

/** The text a recorded print shows, its style left out. */
export const printedText = (html) => html.replace(/<style[\s\S]*?<\/style>/g, " ").replace(/<[^>]+>/g, " ").replace(/&nbsp;|\s+/g, " ");
