import { describe, expect, it } from "vitest";
import { activeModuleId } from "./activeEntry";
import { moduleCatalog } from "./moduleCatalog";

const all = moduleCatalog.flatMap((s) => s.modules);
const without = (...ids: string[]) => all.filter((m) => !ids.includes(m.id));

describe("the one lit sidebar entry", () => {
  it.each([
    // [pathname, search, chosen, expected, the modules drawn]
    ["/schedule", "?tab=queue", undefined, "schedule", all], // three entries share the page: the first
    ["/schedule", "?tab=batch", "batch_printing", "batch_printing", all], // the one the user clicked
    ["/schedule", "?tab=queue", "nesting", "nesting", all],
    ["/schedule", "?tab=batch", undefined, "schedule", all], // a tab an entry leads to stays the page's own
    ["/schedule", "?tab=auto", "nesting", "schedule", all], // the chosen entry names another tab
    ["/printer-monitor", "?tab=detections", "failure_detection", "failure_detection", all],
    ["/printer-monitor", "?tab=detections", undefined, "printer_monitor", all],
    ["/printer-monitor", "?tab=detections", undefined, "failure_detection", without("printer_monitor")],
    ["/printer-monitor", "", "failure_detection", "printer_monitor", all], // failure detection names a tab the address lacks
    ["/printer-monitor", "?tab=floor", undefined, "printer_monitor", all],
    ["/print-jobs", "", "timelapse", "timelapse", all],
    ["/analytics", "", undefined, "dynamic_pricing", all], // without the page's own module: the first in the order drawn
    ["/analytics", "", "profit_analytics", "profit_analytics", all],
    ["/analytics", "", "stock", "dynamic_pricing", all], // a choice that does not fit the page is ignored
    ["/analytics", "", undefined, "analytics", without("dynamic_pricing")], // the first the user may see
    ["/", "", undefined, "dashboard", all],
    ["/wizard", "", undefined, undefined, all],
    ["/schedule/x", "", undefined, undefined, all],
  ] as const)("%s%s (chosen %s) lights %s", (pathname, search, chosen, expected, modules) => {
    expect(activeModuleId(modules, pathname, search, chosen)).toBe(expected);
  });

  it.each([
    // [pathname, chosen, the page's own module, expected, the modules drawn]
    ["/analytics", undefined, "analytics", "analytics", all], // opened from the launcher or the address: the page's own entry
    ["/analytics", "dynamic_pricing", "analytics", "dynamic_pricing", all], // the entry the user came by
    ["/analytics", "stock", "analytics", "analytics", all],
    ["/analytics", undefined, "analytics", "dynamic_pricing", without("analytics")], // the own entry not drawn: the first the user may see
    ["/contacts", undefined, "contacts", "contacts", all],
  ] as const)("%s (chosen %s, page of %s) lights %s", (pathname, chosen, owner, expected, modules) => {
    expect(activeModuleId(modules, pathname, "", chosen, owner)).toBe(expected);
  });
});
