// The production build: the sign-in page's scripts hold the shell and nothing that only a page
// needs. A static import of a page, of a page-only library or of a page's dictionary from the
// shell would pull it into the start page's scripts; this build finds it.
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { afterAll, beforeAll, describe, expect, it } from "vitest";
import { buildStartChunks, type StartChunks } from "../../scripts/startChunks.mjs";

let out: string;
let built: StartChunks;

beforeAll(async () => {
  out = mkdtempSync(join(tmpdir(), "quorvane-start-chunks-"));
  built = await buildStartChunks(out);
}, 120_000);
afterAll(() => rmSync(out, { recursive: true, force: true }));

describe("the start page's scripts", () => {
  it.each([
    ["page modules", /^[a-z]+\/[A-Za-z]+\/[A-Za-z]+Page\.tsx$/],
    ["three.js", /^node_modules\/three\//],
    ["exceljs", /^node_modules\/exceljs\//],
    ["the spreadsheet code", /^shell\/spreadsheet\//],
    ["page kit components", /^shell\/components\/(Modal|SidePanel|PageHeader|BulkActionBar|ComboSelect|CurrencyPicker)\.tsx$/],
  ])("hold no %s", (_what, pattern) => {
    expect(built.startModules.map((m) => m.path).filter((p) => pattern.test(p))).toEqual([]);
  });

  it("hold the shell's dictionaries and no subsystem's", () => {
    const dictionaries = built.startModules.map((m) => m.path).filter((p) => /\/i18n\/[a-z]+\.json$/.test(p));
    expect(dictionaries.sort()).toEqual(["shell/i18n/de.json", "shell/i18n/en.json", "shell/i18n/pl.json"]);
  });

  it("hold the shell's sign-in screens", () => {
    const paths = built.startModules.map((m) => m.path);
    expect(paths).toEqual(expect.arrayContaining(["shell/auth/SignInGate.tsx", "shell/boot/AppShell.tsx", "shell/i18n/i18n.ts"]));
  });

  // The signed-in shell follows the first frame: the first sign-in screen is drawn without it.
  it("draw the first sign-in screen without the signed-in shell", () => {
    const first = built.signInStartModules.map((m) => m.path);
    expect(first).toEqual(expect.arrayContaining(["shell/auth/SignInGate.tsx", "shell/auth/FirstTimeSetup.tsx", "shell/boot/AppShell.tsx"]));
    const signedIn = [/^shell\/boot\/(SignedInShell|AppRoutes|pageRoutes)\.tsx$/, /^shell\/nav\/(Sidebar|TopBar|HomeLauncher|GlobalSearch)\.tsx$/, /^node_modules\/@tanstack\//];
    expect(first.filter((p) => signedIn.some((pattern) => pattern.test(p)))).toEqual([]);
    expect(built.startModules.map((m) => m.path)).toEqual(expect.arrayContaining(["shell/boot/SignedInShell.tsx", "shell/nav/Sidebar.tsx"]));
  });

  // Each script of the first sign-in screen is asked for as the start page is read, not once the
  // script that imports it has arrived: no round of fetches waits for another.
  it("are all named by the start page, and nothing of the signed-in shell besides", () => {
    expect([...built.startPageScripts].sort()).toEqual([...built.signInStart].sort());
  });
});

describe("code that pages load on first use", () => {
  it.each([
    ["three.js", /^node_modules\/three\//],
    ["exceljs", /^node_modules\/exceljs\//],
  ])("%s is in the bundle, outside the start page's scripts", (_what, pattern) => {
    const holders = new Set(built.allModules.filter((m) => pattern.test(m.path)).map((m) => m.chunk));
    expect(holders.size).toBeGreaterThan(0);
    for (const chunk of holders) expect(built.start).not.toContain(chunk);
  });

  // The libraries a page uses only on demand (a workbook, a 3D view or thumbnail) load then,
  // not as the page opens: no page statically imports them.
  it.each([
    ["three.js", /^node_modules\/three\//],
    ["exceljs", /^node_modules\/exceljs\//],
  ])("no page module opens with %s", (_what, pattern) => {
    const pages = built.allModules.filter((m) => /^[a-z]+\/[A-Za-z]+\/[A-Za-z]+Page\.tsx$/.test(m.path)).map((m) => m.path);
    expect(pages).toEqual(expect.arrayContaining(["stock/modelsPage/ModelsPage.tsx", "production/printJobsPage/PrintJobsPage.tsx"]));
    const opening = pages.filter((page) => built.openingModules(page)!.some((m) => pattern.test(m.path)));
    expect(opening).toEqual([]);
  });

  // What serves only an action (a dialog, an exporter, a send) is fetched when it is first used,
  // not as the page opens.
  it.each([
    ["production/printJobsPage/PrintJobsPage.tsx", [
      "production/printJobsPage/PrintJobDialog.tsx", "production/printJobsPage/QualityCheckDialog.tsx", "production/printJobsPage/QuorAssignDialog.tsx",
      "production/printJobsPage/printJobsExport.ts", "production/printJobActions.ts", "production/slicerOutput.ts", "production/stockLedger.ts",
      "finance/documents.ts", "shell/spreadsheet/exportWorkbook.ts",
    ]],
    ["finance/documentsPage/DocumentsPage.tsx", [
      "finance/documentsPage/DocumentForm.tsx", "finance/documentsPage/QuoteTierDialog.tsx", "finance/documentsPage/EnterRateDialog.tsx",
      "finance/documentOutput.ts", "finance/ksefClient.ts", "finance/ksefImport.ts",
    ]],
    ["admin/analytics/AnalyticsPage.tsx", ["admin/analytics/analyticsExport.ts", "shell/spreadsheet/marginWaterfall.ts", "shell/spreadsheet/exportWorkbook.ts"]],
  ])("%s opens without the code of its actions", (page, actionModules) => {
    const opening = new Set(built.openingModules(page)!.map((m) => m.path));
    expect(opening.size).toBeGreaterThan(0);
    for (const module of actionModules) expect(built.allModules.map((m) => m.path), module).toContain(module);
    expect(actionModules.filter((module) => opening.has(module))).toEqual([]);
  });

  // A subsystem's three languages are fetched together: one file each, holding nothing else.
  it("a subsystem's dictionaries are one chunk of their own", () => {
    const dictionaries = built.allModules.filter((m) => /^[a-z]+\/i18n\/[a-z]{2}\.json$/.test(m.path) && !m.path.startsWith("shell/"));
    const bySubsystem = new Map<string, typeof dictionaries>();
    for (const m of dictionaries) bySubsystem.set(m.path.split("/")[0], [...(bySubsystem.get(m.path.split("/")[0]) ?? []), m]);
    expect(bySubsystem.size).toBeGreaterThanOrEqual(8);
    for (const [subsystem, files] of bySubsystem) {
      const chunks = new Set(files.map((m) => m.chunk));
      expect([subsystem, files.length, chunks.size]).toEqual([subsystem, 3, 1]);
      const [chunk] = chunks;
      expect(built.allModules.filter((m) => m.chunk === chunk && !files.includes(m)).map((m) => m.path), subsystem).toEqual([]);
    }
  });

  it("every page module sits in a chunk the start page does not load", () => {
    const pages = built.allModules.filter((m) => /^[a-z]+\/[A-Za-z]+\/[A-Za-z]+Page\.tsx$/.test(m.path));
    expect(pages.length).toBeGreaterThanOrEqual(30);
    for (const page of pages) expect(built.start, page.path).not.toContain(page.chunk);
  });
});
