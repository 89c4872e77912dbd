import type { Linter } from "eslint";
/** The house configuration for an interface tree rooted at `root`. */
export function houseRules(root: string): Linter.Config[];
declare const config: Linter.Config[];
export default config;
