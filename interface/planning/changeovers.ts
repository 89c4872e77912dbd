// Time lost when a printer changes material, from the two labels alone.
import { changeoverTimes, maxChangeoverMinutes, type ChangeoverType } from "./schedulingTypes";

// Pairs that cannot share a hot end without a full clean (order does not matter).
const INCOMPATIBLE = new Set(
  [
    ["PLA", "ABS"], ["PLA", "ASA"], ["PLA", "PC"], ["PLA", "NYLON"], ["PLA", "PA"],
    ["PETG", "ABS"], ["PETG", "ASA"], ["TPU", "ABS"], ["TPU", "ASA"], ["TPU", "PC"],
  ].flatMap(([a, b]) => [`${a}|${b}`, `${b}|${a}`]),
);

/** "PLA Basic" and "pla-silk" are both PLA: the first word, upper-cased. */
export function baseMaterialType(label: string): string {
  const upper = label.trim().toUpperCase();
  const first = upper.split(/[\s_-]+/)[0];
  return first === "" ? upper : first;
}

export function isIncompatiblePair(a: string, b: string): boolean {
  return INCOMPATIBLE.has(`${a}|${b}`);
}

/** Minutes (0 to 30) to go from one filament or material label to another. */
export function changeoverMinutes(from: string | null | undefined, to: string | null | undefined): number {
  if (!from) return 0; // nothing known on the printer: nothing to purge
  const target = to ?? "";
  if (from === target) return changeoverTimes.same_material;
  const a = baseMaterialType(from);
  const b = baseMaterialType(target);
  let minutes: number;
  if (a === b) minutes = changeoverTimes.same_type_diff_color;
  else if (isIncompatiblePair(a, b)) minutes = changeoverTimes.incompatible;
  else minutes = changeoverTimes.diff_type;
  return Math.min(minutes, maxChangeoverMinutes);
}

/** What the operator has to do between the two labels. */
export function changeoverType(from: string, to: string): ChangeoverType {
  const a = baseMaterialType(from);
  const b = baseMaterialType(to);
  if (a === b) return "filament_swap";
  return isIncompatiblePair(a, b) ? "bed_clean" : "nozzle_change";
}
