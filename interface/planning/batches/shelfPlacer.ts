// Shelf placement on one plate, shared by the preview layout and the
// multi-plate nesting. Shelves run left to right; a new one opens below the
// last. Only the last shelf may grow deeper: an earlier shelf that grew would
// reach into the shelf below it and its boxes would overlap.

export interface Shelf {
  y: number;
  depth: number;
  /** Right edge of the last box on the shelf; 0 when the shelf is empty. */
  cursor: number;
  empty: boolean;
}

export interface Plate {
  shelves: Shelf[];
}

export interface Placed {
  x: number;
  y: number;
  width: number;
  depth: number;
  rotated: boolean;
}

function tryShelf(shelf: Shelf, isLast: boolean, w: number, d: number, bedW: number, bedD: number, spacing: number): number | null {
  const x = shelf.empty ? 0 : shelf.cursor + spacing;
  if (x + w > bedW) return null;
  if (!isLast && d > shelf.depth) return null;
  if (shelf.y + Math.max(shelf.depth, d) > bedD) return null;
  return x;
}

function put(shelf: Shelf, x: number, w: number, d: number, rotated: boolean): Placed {
  shelf.cursor = x + w;
  shelf.depth = Math.max(shelf.depth, d);
  shelf.empty = false;
  return { x, y: shelf.y, width: w, depth: d, rotated };
}

type Turn = [width: number, depth: number, rotated: boolean];
const turnsOf = (w: number, d: number, allowRotation: boolean): Turn[] => (allowRotation ? [[w, d, false], [d, w, true]] : [[w, d, false]]);

/** Puts the box on the first shelf of the plate that takes it, turning it when allowed. */
export function placeOnShelves(plate: Plate, w: number, d: number, bedW: number, bedD: number, spacing: number, allowRotation: boolean): Placed | null {
  const shelves = plate.shelves;
  for (let i = 0; i < shelves.length; i++) {
    for (const [sw, sd, rotated] of turnsOf(w, d, allowRotation)) {
      const x = tryShelf(shelves[i], i === shelves.length - 1, sw, sd, bedW, bedD, spacing);
      if (x !== null) return put(shelves[i], x, sw, sd, rotated);
    }
  }
  return null;
}

/** Opens a shelf below the plate's last one for the box; null when the box does not fit there. */
export function placeOnNewShelf(plate: Plate, w: number, d: number, bedW: number, bedD: number, spacing: number, allowRotation: boolean): Placed | null {
  const last = plate.shelves[plate.shelves.length - 1];
  const y = last ? last.y + last.depth + spacing : 0;
  if (y >= bedD) return null;
  for (const [sw, sd, rotated] of turnsOf(w, d, allowRotation)) {
    if (sw <= bedW && y + sd <= bedD) {
      const shelf: Shelf = { y, depth: 0, cursor: 0, empty: true };
      plate.shelves.push(shelf);
      return put(shelf, 0, sw, sd, rotated);
    }
  }
  return null;
}

/** Places a box on the plate: an existing shelf first, else a new one; null when it does not fit. */
export function placeOnPlate(plate: Plate, w: number, d: number, bedW: number, bedD: number, spacing: number, allowRotation: boolean): Placed | null {
  return placeOnShelves(plate, w, d, bedW, bedD, spacing, allowRotation) ?? placeOnNewShelf(plate, w, d, bedW, bedD, spacing, allowRotation);
}

/** Whether a box fits an empty bed in one of its allowed turns. */
export function fitsEmptyBed(w: number, d: number, bedW: number, bedD: number, allowRotation: boolean): boolean {
  return (w <= bedW && d <= bedD) || (allowRotation && d <= bedW && w <= bedD);
}
