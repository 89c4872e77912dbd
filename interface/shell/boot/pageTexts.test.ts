// Each part of the interface that loads on its own brings the dictionaries whose keys its
// modules name: the start page the shell's alone, a page those its route lists, the signed-in
// background work those of SIGNED_IN_WORK_TEXTS. Keys are found in the code (whole keys and the
// fixed heads of keys built at run time), following every import of the part.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, relative } from "node:path";
import { afterAll, describe, expect, it } from "vitest";
import { dictionariesNeeded, dynamicImportsOf, interfaceRoot, keysNamedIn, reachedFiles, startPageFiles } from "../../scripts/textUse.mjs";
import { pageRoutes } from "./pageRoutes";
import { SIGNED_IN_WORK_TEXTS } from "./signedInWork.constants";

const describeNeeds = (needs: Map<string, { key: string; file: string }>, have: readonly string[]) =>
  [...needs].filter(([subsystem]) => !have.includes(subsystem)).map(([subsystem, at]) => `${subsystem} (${at.key} in ${at.file})`);

// Page name → module file, as pageRoutes.tsx imports it.
const pageModules = new Map(
  [...readFileSync(join(interfaceRoot, "shell/boot/pageRoutes.tsx"), "utf8").matchAll(/route\(\s*"[^"]+",\s*"(\w+)",\s*"\w+",\s*\(\)\s*=>\s*import\("\.\.\/\.\.\/([^"]+)"\)/g)].map(
    (m) => [m[1], `${m[2]}.tsx`],
  ),
);

describe("keysNamedIn", () => {
  const dir = mkdtempSync(join(tmpdir(), "quorvane-texts-fixture-"));
  afterAll(() => rmSync(dir, { recursive: true, force: true }));
  it.each([
    ["a whole key", 't("orders.statusNew")', ["sales"]],
    ["a key in single quotes", "label: 'printers.title'", ["printers"]],
    ["a template key's head", "t(`contacts.type_${kind}`)", ["sales"]],
    ["a head joined with +", 't("contacts.type_" + kind)', ["sales"]],
    ["a shell key", 't("common.save")', ["shell"]],
    ["a key named only in a comment", '// shows printers.title\n/* and orders.statusNew */ const x = "https://a.b";', []],
    ["a file name", 'load("settings.json")', []],
  ])("finds %s", (_what, code, owners) => {
    const file = join(dir, `${owners.join("-") || "none"}-${Math.random().toString(36).slice(2)}.ts`);
    writeFileSync(file, code);
    expect([...new Set(keysNamedIn(file).values())].sort()).toEqual(owners);
  });
});

describe("dictionaries of the parts that load on their own", () => {
  it("the start page's modules name only the shell's texts", () => {
    const files = startPageFiles();
    expect(files.size).toBeGreaterThan(50);
    expect(describeNeeds(dictionariesNeeded(files), [])).toEqual([]);
  });

  it("every module the start page loads later is a page route or the signed-in work", () => {
    const later = dynamicImportsOf(startPageFiles()).map((f) => relative(interfaceRoot, f));
    const known = new Set([...pageModules.values(), "shell/boot/signedInWork.ts"]);
    expect(later.filter((f) => !known.has(f))).toEqual([]);
  });

  it("finds the module of every page route", () => {
    expect([...pageModules.keys()].sort()).toEqual(pageRoutes.map((r) => r.page).sort());
  });

  it.each(pageRoutes.map((r) => [r.page, r] as const))("%s lists the dictionaries its modules name", (_page, route) => {
    const files = reachedFiles(pageModules.get(route.page)!, { dynamic: true });
    expect(describeNeeds(dictionariesNeeded(files), route.texts)).toEqual([]);
  });

  it("the signed-in work lists the dictionaries its modules name", () => {
    const files = reachedFiles("shell/boot/signedInWork.ts", { dynamic: true });
    expect(describeNeeds(dictionariesNeeded(files), SIGNED_IN_WORK_TEXTS)).toEqual([]);
  });
});
