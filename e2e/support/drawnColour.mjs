// What the screen draws, read back: the colour at the middle of an element, from
// a screenshot of it decoded in the page, for checks that a control shows the
// colour it holds (a field's padding or background can cover it).

/** "#rrggbb" of the pixel at the middle of the element, as drawn now. */
export async function drawnColour(page, locator) {
  const png = await locator.screenshot();
  return page.evaluate(async (base64) => {
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
    const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
    const context = canvas.getContext("2d");
    context.drawImage(bitmap, 0, 0);
    const [r, g, b] = context.getImageData(Math.floor(bitmap.width / 2), Math.floor(bitmap.height / 2), 1, 1).data;
    return `#${[r, g, b].map((v) => v.toString(16).padStart(2, "0")).join("")}`;
  }, png.toString("base64"));
}

/** Whether two "#rrggbb" colours differ by at most `tolerance` in every channel (drawing may round). */
export function sameColour(a, b, tolerance = 6) {
  const channels = (hex) => [1, 3, 5].map((i) => parseInt(hex.slice(i, i + 2), 16));
  const [x, y] = [channels(a), channels(b)];
  return x.every((v, i) => Math.abs(v - y[i]) <= tolerance);
}
