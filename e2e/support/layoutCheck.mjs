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

/**
 * A page's content at a window size: every table that is wider than its area scrolls inside the
 * area, with its row buttons (the actions column) inside the area; the page header's title is
 * not squeezed by its buttons (it wraps only when it is wider than the whole header).
 */
export async function checkContentLayout(page, { width, height }) {
  await page.setViewportSize({ width, height });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  const faults = await page.evaluate(() => {
    const out = [];
    const content = document.querySelector(".module-content");
    if (!content) return ["no content area"];
    const area = content.getBoundingClientRect();
    const shown = (el) => el.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true });
    for (const table of content.querySelectorAll("table.data-table")) {
      if (!shown(table)) continue;
      const scroll = table.closest(".data-table-scroll") ?? table.parentElement;
      const box = scroll.getBoundingClientRect();
      if (box.right > area.right + 1) out.push(`a table's area reaches ${Math.round(box.right)} px, past the content's right edge at ${Math.round(area.right)} px`);
      for (const row of [...table.querySelectorAll("tbody tr")].slice(0, 5)) {
        // The row's own buttons: its actions column (the last column, or the one the table keeps in view).
        const cells = [row.querySelector("td.table-actions-cell"), row.lastElementChild].filter(Boolean);
        for (const button of cells.flatMap((cell) => [...cell.querySelectorAll("button, a")])) {
          if (!shown(button)) continue;
          const b = button.getBoundingClientRect();
          if (b.right > Math.min(box.right, area.right) + 1 || b.left < box.left - 1) {
            out.push(`the row button "${button.getAttribute("aria-label") || button.title || button.textContent.trim()}" lies at ${Math.round(b.left)}–${Math.round(b.right)} px, outside its table's area ${Math.round(box.left)}–${Math.round(box.right)} px`);
          }
        }
      }
    }
    // The pinned actions cell is painted as the rest of its row (the surface below the table and the row's tint).
    const rgba = (text) => {
      const m = /^rgba?\(([\d.]+),\s*([\d.]+),\s*([\d.]+)(?:,\s*([\d.]+))?\)$/.exec(text.trim());
      return m ? [Number(m[1]), Number(m[2]), Number(m[3]), m[4] === undefined ? 1 : Number(m[4])] : null;
    };
    // A layer's colours: its background colour, then solid gradients from the bottom layer up.
    const layers = (el) => {
      const style = getComputedStyle(el);
      const gradients = [...style.backgroundImage.matchAll(/linear-gradient\((rgba?\([^)]*\)), (rgba?\([^)]*\))\)/g)]
        .filter((g) => g[1] === g[2]).map((g) => rgba(g[1])).reverse();
      return [rgba(style.backgroundColor), ...gradients].filter(Boolean);
    };
    const over = (below, [r, g, b, a]) => below.map((c, i) => c * (1 - a) + [r, g, b][i] * a);
    const painted = (chain) => chain.flatMap(layers).reduce(over, [255, 255, 255]);
    const ancestors = (el) => {
      const out = [];
      for (let at = el; at; at = at.parentElement) out.unshift(at);
      return out;
    };
    for (const cell of [...content.querySelectorAll("td.table-actions-cell")].filter(shown).slice(0, 5)) {
      const neighbour = cell.parentElement.firstElementChild;
      if (neighbour === cell) continue;
      const row = painted(ancestors(neighbour));
      const pinned = painted([...ancestors(cell.parentElement), cell]);
      const diff = Math.max(...row.map((c, i) => Math.abs(c - pinned[i])));
      if (diff > 3) out.push(`the pinned actions cell is painted rgb(${pinned.map(Math.round)}) on a row painted rgb(${row.map(Math.round)})`);
    }
    for (const header of content.querySelectorAll(".page-header")) {
      const title = header.querySelector(".page-header-title");
      if (!title || !shown(title)) continue;
      const lines = Math.round(title.getBoundingClientRect().height / parseFloat(getComputedStyle(title).lineHeight));
      const nowrap = title.style.whiteSpace;
      title.style.whiteSpace = "nowrap";
      const natural = title.scrollWidth;
      title.style.whiteSpace = nowrap;
      if (lines > 1 && natural < header.getBoundingClientRect().width) out.push(`the title "${title.textContent}" takes ${lines} lines though the header has room for it on one`);
    }
    return out;
  });
  if (faults.length) throw new Error(`at ${width}×${height}:\n  ${[...new Set(faults)].join("\n  ")}`);
}

/**
 * Every pictograph shown on the page (emoji, flags, symbols) is drawn by some installed font:
 * a glyph no font has is drawn as the same empty box as a code point that exists nowhere.
 */
export async function checkGlyphs(page) {
  const missing = await page.evaluate(() => {
    const canvas = document.createElement("canvas");
    canvas.width = 48;
    canvas.height = 48;
    const ctx = canvas.getContext("2d", { willReadFrequently: true });
    const draw = (text, font) => {
      ctx.clearRect(0, 0, 48, 48);
      ctx.font = `32px ${font}`;
      ctx.textBaseline = "top";
      ctx.fillStyle = "#000";
      ctx.fillText(text, 4, 4);
      return ctx.getImageData(0, 0, 48, 48).data.join(",");
    };
    const segmenter = new Intl.Segmenter(undefined, { granularity: "grapheme" });
    const pictograph = /\p{Extended_Pictographic}|\p{Regional_Indicator}/u;
    const found = new Map();
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const el = node.parentElement;
      if (!el || !pictograph.test(node.textContent) || !el.checkVisibility({ checkVisibilityCSS: true })) continue;
      const font = getComputedStyle(el).fontFamily;
      for (const { segment } of segmenter.segment(node.textContent)) if (pictograph.test(segment)) found.set(`${segment}\u0000${font}`, { segment, font });
    }
    const out = [];
    for (const { segment, font } of found.values()) {
      // One empty box per drawn code point (a flag is two letters); selectors and joiners draw nothing.
      const boxes = [...segment].filter((c) => !/[\uFE0E\uFE0F\u200D]/.test(c)).map(() => "\u{10FFFD}").join("");
      if (draw(segment, font) === draw(boxes, font)) out.push(segment);
    }
    return [...new Set(out)];
  });
  if (missing.length) throw new Error(`no installed font draws ${missing.map((g) => `"${g}" (U+${[...g].map((c) => c.codePointAt(0).toString(16).toUpperCase()).join(" U+")})`).join(", ")}`);
}
