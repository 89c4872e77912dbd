// The floor plan's measures: 80 pixels per metre at zoom 1, a 50 cm grid,
// zoom from 30 % to 300 %, and printers kept inside the room when dragged.
export const PX_PER_M = 80;
export const GRID_STEP_M = 0.5;
export const MIN_ZOOM = 0.3;
export const MAX_ZOOM = 3;
export const ZOOM_STEP = 0.1;
export const MIN_ROOM_M = 3;
export const MAX_ROOM_M = 50;

const round1 = (v: number) => Math.round(v * 10) / 10;

/** One wheel notch in or out, kept within 30 % and 300 %. */
export function zoomBy(zoom: number, notches: number): number {
  return Math.min(MAX_ZOOM, Math.max(MIN_ZOOM, round1(zoom + notches * ZOOM_STEP)));
}

/**
 * Where a dragged printer lands: the pointer's position in metres snapped to
 * the grid, then clamped so the printer stays inside the room, to 0.1 m.
 */
export function dropPosition(pointerM: { x: number; y: number }, size: { width: number; height: number }, room: { width: number; height: number }) {
  const snap = (v: number) => Math.round(v / GRID_STEP_M) * GRID_STEP_M;
  const clamp = (v: number, max: number) => Math.min(Math.max(0, max), Math.max(0, v));
  return { x: round1(clamp(snap(pointerM.x), room.width - size.width)), y: round1(clamp(snap(pointerM.y), room.height - size.height)) };
}

/** A room side as the grid settings accept it: 3 to 50 m. */
export function roomSide(value: number): number {
  if (!Number.isFinite(value)) throw new Error("The room size must be a number of metres");
  return Math.min(MAX_ROOM_M, Math.max(MIN_ROOM_M, value));
}
