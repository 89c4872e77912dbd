// The roles an account can have, and the dictionary key of each one's label.
export const ROLES = ["admin", "operator", "viewer"] as const;
export type AccountRole = (typeof ROLES)[number];
/** The dictionary key of a role's label (an unknown role reads as a viewer's). */
export function roleLabelKey(role: string): string {
  return { admin: "users.roleAdmin", operator: "users.roleOperator" }[role] ?? "users.roleViewer";
}
