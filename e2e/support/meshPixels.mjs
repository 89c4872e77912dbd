// How much of a 3D view's drawing surface shows the mesh: the share of sampled
// pixels that are neither the viewer's background nor the grid's dark lines.
const BACKGROUND = [0x1a, 0x1f, 0x2e];

/** The share (0 to 1) for the first canvas inside the element that `selector` finds. */
export function meshShare(page, selector) {
  return page.evaluate(([sel, bg]) => {
    const canvas = document.querySelector(`${sel} canvas`);
    if (!canvas || canvas.width === 0) return 0;
    const copy = document.createElement("canvas");
    copy.width = canvas.width;
    copy.height = canvas.height;
    const ctx = copy.getContext("2d");
    ctx.drawImage(canvas, 0, 0);
    const { data } = ctx.getImageData(0, 0, copy.width, copy.height);
    let lit = 0;
    let all = 0;
    for (let i = 0; i < data.length; i += 4 * 97) {
      all++;
      if (Math.abs(data[i] - bg[0]) + Math.abs(data[i + 1] - bg[1]) + Math.abs(data[i + 2] - bg[2]) > 60) lit++;
    }
    return lit / all;
  }, [selector, BACKGROUND]);
}
