// Every key that the code passes whole to the translation function has a text in the
// dictionaries: a default text written beside the key would show in one language everywhere.
import { readdirSync, readFileSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";
import { interfaceRoot, keyOwners } from "../../scripts/textUse.mjs";

const SKIPPED = new Set(["node_modules", "dist", "testing"]);

function sourceFiles(dir: string, out: string[] = []): string[] {
  for (const entry of readdirSync(dir, { withFileTypes: true })) {
    if (SKIPPED.has(entry.name)) continue;
    const path = join(dir, entry.name);
    if (entry.isDirectory()) sourceFiles(path, out);
    else if (/\.(ts|tsx)$/.test(entry.name) && !/\.test\.|\.d\.ts$/.test(entry.name)) out.push(path);
  }
  return out;
}

const CALL = /\bt\(\s*(["'])([A-Za-z]\w*(?:\.[\w-]+)+)\1/g;
const PLURAL = ["_one", "_few", "_many", "_other"];

describe("keys named in the code", () => {
  it("each have a text in the dictionaries (plural forms count)", () => {
    const known = keyOwners();
    const missing = new Set<string>();
    for (const file of sourceFiles(interfaceRoot)) {
      for (const m of readFileSync(file, "utf8").matchAll(CALL)) {
        const key = m[2];
        if (!known.has(key) && !PLURAL.some((form) => known.has(key + form))) missing.add(`${key} (${relative(interfaceRoot, file)})`);
      }
    }
    expect([...missing].sort()).toEqual([]);
  });
});
