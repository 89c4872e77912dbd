// The one money rounding rule of the application: half away from zero on the
// decimal value a person reads (1.005 -> 1.01, -1.005 -> -1.01), not on the
// binary double behind it (where 1.005 is 1.00499999...). Totals are compared
// in whole cents so that sums of rounded parts never differ by a float ulp.

const SCALE_DIGITS = 10;

/** Rounds `value` to `decimals` places (default 2), halves away from zero. */
export function roundMoney(value: number, decimals = 2): number {
  if (!Number.isFinite(value)) {
    throw new RangeError(`roundMoney: not a finite amount: ${value}`);
  }
  if (!Number.isInteger(decimals) || decimals < 0 || decimals > 8) {
    throw new RangeError(`roundMoney: decimals must be 0..8, got ${decimals}`);
  }
  const magnitude = Math.abs(value);
  if (magnitude >= 1e15) return value; // beyond the precision where cents exist
  // toFixed gives the plain decimal form (never exponent form below 1e21),
  // rounded far below the cent, so 1.00499999999999989 reads as 1.0050000000.
  const [whole, fraction] = magnitude.toFixed(SCALE_DIGITS).split(".");
  const kept = BigInt(whole + fraction.slice(0, decimals));
  const up = fraction.charCodeAt(decimals) - 48 >= 5 ? 1n : 0n;
  const digits = (kept + up).toString().padStart(decimals + 1, "0");
  const text = decimals === 0 ? digits : `${digits.slice(0, -decimals)}.${digits.slice(-decimals)}`;
  const rounded = Number(text);
  return value < 0 && rounded !== 0 ? -rounded : rounded;
}

/** Whole cents of an amount, for comparing totals exactly. */
export function toCents(value: number): number {
  return Math.round(roundMoney(value) * 100);
}

/** True when two amounts are the same to the cent. */
export function sameCents(a: number, b: number): boolean {
  return toCents(a) === toCents(b);
}
