// The shell's frame at a window size: the document itself never scrolls (only the sidebar and
// the content area do), and the sidebar's footer controls stay inside the window.
export async function checkFrame(page, { width, height }, footer = "[data-testid=sign-out]") {
  await page.setViewportSize({ width, height });
  const frame = await page.evaluate((footer) => {
    const doc = document.scrollingElement ?? document.documentElement;
    const box = document.querySelector(footer)?.getBoundingClientRect();
    return {
      scrollHeight: doc.scrollHeight,
      scrollWidth: doc.scrollWidth,
      innerHeight: window.innerHeight,
      innerWidth: window.innerWidth,
      footer: box && { top: box.top, bottom: box.bottom, left: box.left, right: box.right },
    };
  }, footer);
  const at = `${width}×${height}`;
  if (frame.scrollHeight > frame.innerHeight || frame.scrollWidth > frame.innerWidth)
    throw new Error(`${at}: the document scrolls (${frame.scrollWidth}×${frame.scrollHeight} in ${frame.innerWidth}×${frame.innerHeight})`);
  const f = frame.footer;
  if (!f) throw new Error(`${at}: no ${footer}`);
  if (f.top < 0 || f.left < 0 || f.bottom > frame.innerHeight || f.right > frame.innerWidth)
    throw new Error(`${at}: ${footer} lies outside the window at ${JSON.stringify(f)}`);
}
