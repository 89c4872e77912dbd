// Each page brings the style sheets of the class names it uses: a class defined only in a sheet
// that another page imports would look right only after that page had been opened once.
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { interfaceRoot, reachedFiles, startPageFiles } from "../../scripts/textUse.mjs";
import { borrowedClasses, sheetsImportedBy } from "../../scripts/styleUse.mjs";

const pageModules = [...readFileSync(join(interfaceRoot, "shell/boot/pageRoutes.tsx"), "utf8").matchAll(
  /route\(\s*"([^"]+)",\s*"\w+",\s*"\w+",\s*\(\)\s*=>\s*import\("\.\.\/\.\.\/([^"]+)"\)/g,
)].map((m) => [m[1], `${m[2]}.tsx`] as const);

const shellSheets = sheetsImportedBy(startPageFiles());

describe("the style sheets of each page", () => {
  it("finds the 32 page modules and the shell's own sheets", () => {
    expect(pageModules).toHaveLength(32);
    expect([...shellSheets].map((s) => s.slice(interfaceRoot.length + 1))).toEqual(
      expect.arrayContaining(["shell/theme/tokens.css", "shell/components/components.css", "shell/table/table.css"]),
    );
  });

  it.each(pageModules)("%s uses no class that only another page's sheet defines", (_path, module) => {
    const files = reachedFiles(module, { dynamic: true });
    const sheets = new Set([...shellSheets, ...sheetsImportedBy(files)]);
    const borrowed = [...borrowedClasses(files, sheets)].map(([name, at]) => `${name} (used in ${at.file}, defined in ${at.sheets.join(", ")})`);
    expect(borrowed).toEqual([]);
  });
});
