// The house rule against reading an event inside a state updater: the updater
// runs at render time, when a controlled field may already hold its old value again.
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { ESLint } from "eslint";
import { describe, expect, it } from "vitest";
import { houseRules } from "../eslint.config.js";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "..");

// [handler, flagged]
const CASES: [string, boolean][] = [
  ["(e) => setForm((f) => ({ ...f, name: e.target.value }))", true],
  ["(e) => setOn((o) => (e.currentTarget.checked ? !o : o))", true],
  ["(e) => setForm(function (f) { return { ...f, name: e.target.value }; })", true],
  ["(e) => { const value = e.target.value; setForm((f) => ({ ...f, name: value })); }", false],
  ["(e) => setChosen(rows.find((r) => r.id === e.target.value))", false],
  ["(e) => setName(e.target.value)", false],
];

describe("an event read in a state updater", () => {
  it.each(CASES)("%s: flagged %s", async (handler, flagged) => {
    const eslint = new ESLint({ cwd: root, overrideConfigFile: true, overrideConfig: houseRules(root) });
    const code = `declare const setForm: any, setOn: any, setChosen: any, setName: any, rows: { id: string }[];\nexport const h = ${handler};\n`;
    const [result] = await eslint.lintText(code, { filePath: resolve(root, "shell/components/Probe.ts") });
    expect(result.messages.some((m) => m.ruleId === "no-restricted-syntax")).toBe(flagged);
  });
});
