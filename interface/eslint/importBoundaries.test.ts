// The house lint configuration over a small tree outside the interface whose
// imports cross the layers on purpose: each crossing is an error of the
// boundary rule, and the allowed imports beside them are not.
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { ESLint } from "eslint";
import { describe, expect, it } from "vitest";
import { houseRules } from "../eslint.config.js";

const fixture = resolve(dirname(fileURLToPath(import.meta.url)), "../../tests/lint/boundaries");

// [file, the boundary messages expected (empty: allowed)]
const CASES: [string, string[]][] = [
  ["printers/costRules.ts", ["domainImportsUi"]], // React in a domain module
  ["printers/lazyChart.ts", ["domainImportsUi"]], // ...also when loaded later
  ["printers/fleetLabels.ts", ["domainImportsUi"]], // a component
  ["printers/statusRules.ts", ["domainImportsUi"]], // a page's queries
  ["sales/orderBulk.ts", ["domainImportsUi"]], // a type from a component file
  ["sales/orderSync.ts", ["transportOutsideHost"]],
  ["sales/orderSocket.ts", ["transportOutsideHost"]],
  ["sales/orderErrors.ts", ["transportOutsideHost"]],
  ["shell/components/DataView.tsx", ["transportOutsideHost"]],
  ["production/jobsPage/JobRow.tsx", ["pageInternals"]],
  ["production/jobsPage/jobsQueries.ts", ["pageInternals"]],
  ["production/jobsPage/JobsPage.tsx", []], // another page's entry
  ["printers/usePrinterStatus.ts", []], // a hook may use React
  ["printers/printerMath.ts", []], // the host client and a plain type
  ["printers/printersPage/PrintersPage.tsx", []], // its own components and queries
  ["printers/printersPage/printersQueries.ts", []],
  ["shell/host/host.ts", []], // the host client owns the transport
  ["shell/components/BulkActionBar.tsx", []],
  ["sales/stockOffer.ts", ["oneWay"]], // sales back into stock, which imports sales
  ["stock/stockLevels.ts", []], // the way the two run
];

describe("the import boundaries", () => {
  it("fail the lint for every crossing and only for those", async () => {
    const eslint = new ESLint({ cwd: fixture, overrideConfigFile: true, overrideConfig: houseRules(fixture) });
    const results = await eslint.lintFiles(CASES.map(([file]) => join(fixture, file)));
    const found = Object.fromEntries(
      results.map((r) => [
        r.filePath.slice(fixture.length + 1),
        r.messages.filter((m) => m.ruleId === "quorvane/import-boundaries").map((m) => m.messageId),
      ]),
    );
    expect(found).toEqual(Object.fromEntries(CASES));
    const sample = results.find((r) => r.filePath.endsWith("sales/orderSync.ts"))!.messages[0];
    expect(sample.message).toContain("../shell/host/transport");
  });
});
