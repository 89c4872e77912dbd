// House rules the tools check: typescript-eslint's recommended set, the rules
// of hooks, and the layers of the interface (eslint/importBoundaries.js).
import js from "@eslint/js";
import tseslint from "typescript-eslint";
import reactHooks from "eslint-plugin-react-hooks";
import globals from "globals";
import { quorvanePlugin } from "./eslint/importBoundaries.js";

/** The configuration for an interface tree rooted at `root` (the rule's own test lints a fixture tree with it). */
export function houseRules(root) {
  return tseslint.config(
    { ignores: ["dist/**", "node_modules/**"] },
    js.configs.recommended,
    ...tseslint.configs.recommended,
    {
      files: ["**/*.{ts,tsx,js,mjs}"],
      languageOptions: { ecmaVersion: 2023, sourceType: "module", globals: { ...globals.browser } },
      plugins: { "react-hooks": reactHooks, quorvane: quorvanePlugin },
      rules: {
        "react-hooks/rules-of-hooks": "error",
        "react-hooks/exhaustive-deps": "error",
        "quorvane/import-boundaries": ["error", { root }],
        // A state updater runs when React renders, which can be after React has put a controlled
        // field back to its old value: an event's value is read in the handler, then passed in.
        "no-restricted-syntax": [
          "error",
          {
            selector:
              "CallExpression[callee.name=/^set[A-Z]/] > :matches(ArrowFunctionExpression, FunctionExpression) MemberExpression[object.type='MemberExpression'][object.property.name=/^(target|currentTarget)$/]",
            message: "Read the event's value in the handler and pass it to the updater; the updater may run after the field was reset.",
          },
        ],
        // A leading underscore marks a binding left unused on purpose (a dropped field, a fixed signature).
        "@typescript-eslint/no-unused-vars": [
          "error",
          { argsIgnorePattern: "^_", varsIgnorePattern: "^_", caughtErrorsIgnorePattern: "^_", destructuredArrayIgnorePattern: "^_" },
        ],
      },
    },
    // The compiler checks names in TypeScript; the lint rule would only repeat it without the types.
    { files: ["**/*.{ts,tsx}"], rules: { "no-undef": "off" } },
    // Test helpers, build scripts and the lint rules run in Node.
    {
      files: ["**/*.{js,mjs}", "scripts/**", "shell/testing/**", "eslint/**", "vite.config.ts"],
      languageOptions: { globals: { ...globals.node } },
    },
  );
}

export default houseRules(import.meta.dirname);
