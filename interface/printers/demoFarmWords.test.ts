// Words the demonstration farm stores and the fleet pages show through the
// dictionaries: each has a text in every language, so no key reaches the screen.
import { describe, expect, it } from "vitest";
import { PRINTERS } from "../admin/demo/demoFarm";
import { MAINTENANCE_LOG } from "../admin/demo/demoOperations";
import { maintenanceStatusKey, maintenanceTypeKey } from "./maintenance/maintenanceLog";
import { nozzleMaterialKey, statusLook } from "./register/printerRules";
import { dictionaryText, LANGUAGES } from "./testing/dictionaryText";

const keys = new Set([
  ...PRINTERS.map((p) => nozzleMaterialKey(p[8])),
  ...PRINTERS.map((p) => `printers.statusWord.${statusLook(p[5])}`),
  ...MAINTENANCE_LOG.map((m) => maintenanceTypeKey(m[2])),
  ...MAINTENANCE_LOG.map((m) => maintenanceStatusKey(m[7])),
]);

describe("stored words of the demonstration farm", () => {
  it.each(LANGUAGES)("have a text in %s", (language) => {
    expect([...keys].filter((key) => !dictionaryText(language, key))).toEqual([]);
  });
});
