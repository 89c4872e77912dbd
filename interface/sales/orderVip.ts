// The VIP discount of an order: how much comes off, the marker that notes
// carry, and the amount before the discount that the form shows again.
import { roundMoney } from "../shell/money";

/** Percent used when the account keeps no dynamic-pricing row or it cannot be read. */
export const DEFAULT_VIP_PERCENT = 10;

const MARKER = /\s*\[VIP:-?\d+(?:\.\d+)?%\]\s*/g;

export interface VipFigures {
  discount: number;
  final: number;
}

/** Discount and final amount for `amount` at `percent`; nothing comes off unless it applies and is ticked. */
export function vipFigures(amount: number, percent: number, applies: boolean): VipFigures {
  const discount = applies ? roundMoney((amount * percent) / 100) : 0;
  return { discount, final: roundMoney(amount - discount) };
}

/** The marker for a percent: "[VIP:-10%]", "[VIP:-7.5%]". */
export function vipMarker(percent: number): string {
  return `[VIP:-${percent}%]`;
}

/** Notes without any VIP marker (a marker inside the text leaves one space), trimmed. */
export function stripVipMarkers(notes: string): string {
  return notes.replace(MARKER, " ").trim();
}

/** Notes as stored: old markers removed, the current one appended when a discount was taken. */
export function notesWithVipMarker(notes: string, percent: number | null): string {
  const plain = stripVipMarkers(notes);
  if (percent === null) return plain;
  return plain ? `${plain} ${vipMarker(percent)}` : vipMarker(percent);
}

export function hasVipMarker(notes: string | null | undefined): boolean {
  return !!notes && notes.includes("[VIP:");
}

/**
 * The amount before discount of a stored order, so that saving it again takes
 * the discount once: 180 stored at 10 % shows 200.
 */
export function amountBeforeDiscount(totalAmount: number, storedPercent: number): number {
  if (!(storedPercent > 0 && storedPercent < 100)) return totalAmount;
  return roundMoney(totalAmount / (1 - storedPercent / 100));
}
