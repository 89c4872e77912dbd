// The one money rounding helper. Amounts are rounded on their decimal value,
// so 1.005 becomes 1.01 even though its binary value is a hair below 1.005,
// and halves go away from zero (-1.005 -> -1.01).

function shiftDecimal(x: number, places: number): number {
  // Fifteen significant digits drop the noise of binary arithmetic, so
  // 0.35 * 5 / 100 (0.017499999999999998) rounds like 0.35 * 0.05 (0.0175).
  const [mantissa, exponent] = Number(x.toPrecision(15)).toExponential().split("e");
  return Number(`${mantissa}e${Number(exponent) + places}`);
}

function requireFinite(x: number): void {
  if (typeof x !== "number" || !Number.isFinite(x)) {
    throw new RangeError(`money_not_finite: ${String(x)}`);
  }
}

/** Rounds to `places` decimals (default 2), half away from zero on the decimal value. */
export function roundMoney(x: number, places = 2): number {
  requireFinite(x);
  if (x === 0) return 0;
  const scaled = Math.round(shiftDecimal(Math.abs(x), places));
  const result = shiftDecimal(scaled, -places);
  return x < 0 && result !== 0 ? -result : result;
}

/** A money amount as whole cents, after rounding; totals are compared in these. */
export function toCents(x: number): number {
  requireFinite(x);
  if (x === 0) return 0;
  const cents = Math.round(shiftDecimal(Math.abs(x), 2));
  return x < 0 && cents !== 0 ? -cents : cents;
}

/** True when two amounts come to the same whole cents. */
export function sameCents(a: number, b: number): boolean {
  return toCents(a) === toCents(b);
}
