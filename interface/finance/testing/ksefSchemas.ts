// Validation of e-invoices against the published schemas with xmllint, as
// the service itself would: offline, base types resolved through the catalog.
import { execFile } from "node:child_process";
import { existsSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

export const KSEF_SCHEMA_DIR = resolve(dirname(fileURLToPath(import.meta.url)), "../../../tests/fixtures/ksef");

const SCHEMA_FILES: Record<string, string> = {
  "FA(2)": "schemat_FA(2)_v1-0E.xsd",
  "FA(3)": "schemat_FA(3)_v1-0E.xsd",
  UPO: "upo-v4-3.xsd",
};

/** The layout an e-invoice declares through its namespace, or null. */
export function schemaOfXml(xml: string): "FA(2)" | "FA(3)" | null {
  if (xml.includes('xmlns="http://crd.gov.pl/wzor/2023/06/29/12648/"')) return "FA(2)";
  if (xml.includes('xmlns="http://crd.gov.pl/wzor/2025/06/25/13775/"')) return "FA(3)";
  return null;
}

export function xmllintAvailable(): boolean {
  return ["/usr/bin/xmllint", "/usr/local/bin/xmllint"].some((p) => existsSync(p));
}

/** Validates `xml` against one schema; `reason` holds xmllint's complaint when invalid. */
export function checkAgainstSchema(xml: string, schema: "FA(2)" | "FA(3)" | "UPO"): Promise<{ valid: boolean; reason: string }> {
  return new Promise((resolvePromise, reject) => {
    const child = execFile(
      "xmllint",
      ["--nonet", "--noout", "--schema", join(KSEF_SCHEMA_DIR, SCHEMA_FILES[schema]), "-"],
      { env: { ...process.env, XML_CATALOG_FILES: join(KSEF_SCHEMA_DIR, "catalog.xml") }, maxBuffer: 16 * 1024 * 1024 },
      (error, _stdout, stderr) => {
        if (error && typeof error.code !== "number") reject(error);
        else resolvePromise({ valid: !error, reason: stderr.replace(/^-:\d+: /gm, "").trim() });
      },
    );
    child.stdin?.end(xml);
  });
}
