// The two shared validators: password strength for new accounts and cost
// values entered by hand.
export interface PasswordStrength {
  valid: boolean;
  score: number;
  error: "password_too_short" | "password_weak" | null;
}

export const MIN_STRONG_PASSWORD = 10;

export function validatePasswordStrength(password: string): PasswordStrength {
  if (password.length < MIN_STRONG_PASSWORD) return { valid: false, score: 0, error: "password_too_short" };
  const classes = [/[a-z]/, /[A-Z]/, /[0-9]/, /[^a-zA-Z0-9]/];
  const score = classes.filter((re) => re.test(password)).length;
  return score < 3 ? { valid: false, score, error: "password_weak" } : { valid: true, score, error: null };
}

export type CostCheck = { valid: true } | { valid: false; error: "cost_not_a_number" | "cost_negative" };

export function validateCostValue(value: number | null | undefined): CostCheck {
  // An endless value is no cost either: it would turn every price built on it into Infinity.
  if (typeof value !== "number" || !Number.isFinite(value)) {
    return { valid: false, error: "cost_not_a_number" };
  }
  if (value < 0) return { valid: false, error: "cost_negative" };
  return { valid: true };
}
