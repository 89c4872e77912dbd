// Every text the interface kit shows by key must be in the three dictionaries:
// a missing key would show the bare key on screen.
import { readFileSync, readdirSync, statSync } from "node:fs";
import { join } from "node:path";
import { describe, expect, it } from "vitest";
import { dictionaries } from "../i18n/allDictionaries";
import { moduleCatalog } from "../nav/moduleCatalog";

type Tree = { [key: string]: string | Tree };
const lookup = (tree: Tree, key: string): unknown =>
  key.split(".").reduce<unknown>((node, part) => (node && typeof node === "object" ? (node as Tree)[part] : undefined), tree);

const KIT_FOLDERS = ["theme", "format", "components", "table", "spreadsheet", "nav", "drawer"];
const shell = join(__dirname, "..");

function sources(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return sources(path);
    return /\.tsx?$/.test(name) && !/\.test\./.test(name) ? [path] : [];
  });
}

// Keys the kit names, including those the pages pass in or that only the dictionaries carry.
const NAMED = [
  "common.empty", "common.selected", "common.edit", "common.error", "common.success", "common.close",
  "common.noPermission", "common.confirmDelete", "common.delete", "common.import", "common.loading",
  "common.importSummary", "common.back", "common.search", "common.recent", "common.home", "common.datePattern",
  "bulk.maxSelectionReached", "bulk.toolbar", "bulk.selected", "bulk.clear", "bulk.confirmTitle",
  "bulk.confirmMessage", "bulk.success", "bulk.skipped", "bulk.failed",
  "notifications.markAllRead", "notifications.empty", "notifications.bell", "notifications.title",
  "notifications.viewAll", "notificationsPage.sev_info", "notificationsPage.sev_warning", "notificationsPage.sev_critical",
  "auditLogPage.filterModule", "auditLogPage.allOperations", "auditLogPage.module", "auditLogPage.operation",
  "auditLogPage.changes", "notes.addNew", "notes.titlePlaceholder", "notes.contentPlaceholder", "notes.empty",
  "currencies.stale168h", "currencies.stale24h", "currencies.noRate",
  "home.noAccess.title", "home.noAccess.body", "home.title", "home.subtitle",
  "app.name", "app.tagline", "sidebar.favorites", "sidebar.recent", "auth.avatar.tooLarge",
];

describe("kit texts", () => {
  const used = new Set<string>();
  for (const folder of KIT_FOLDERS)
    for (const file of sources(join(shell, folder)))
      for (const m of readFileSync(file, "utf8").matchAll(/\bt\(\s*["'`]([A-Za-z0-9_]+(?:\.[A-Za-z0-9_]+)+)["'`]/g)) used.add(m[1]);

  it.each(["pl", "en", "de"] as const)("%s holds every key the kit uses or names", (language) => {
    expect(used.size).toBeGreaterThan(40);
    const missing = [...used, ...NAMED].filter((key) => typeof lookup(dictionaries[language] as Tree, key) !== "string");
    expect(missing).toEqual([]);
  });

  it.each(["pl", "en", "de"] as const)("%s names, describes and tags every system and names every module of the catalog", (language) => {
    const keys = moduleCatalog.flatMap((s) => [
      s.i18nKey,
      `systems.${s.id}.tileTagline`,
      `systems.${s.id}.description`,
      ...s.modules.flatMap((m) => [m.i18nKey, ...(m.taglineKey ? [m.taglineKey] : [])]),
    ]);
    expect(keys.length).toBe(6 * 3 + 39);
    expect(keys.filter((key) => typeof lookup(dictionaries[language] as Tree, key) !== "string")).toEqual([]);
  });

  // The dictionaries have no plural forms: a count beside a noun reads wrong for some counts
  // ("dla 1 zaznaczonych pozycji"), a count after a label reads right for all.
  it.each(["pl", "en", "de"] as const)("%s asks the bulk question with its count after a label", (language) => {
    const text = lookup(dictionaries[language] as Tree, "bulk.confirmMessage") as string;
    expect(text.match(/.{2}\{\{count\}\}/g)).toEqual([": {{count}}"]);
  });

  it("quotes the launcher title and the selection-limit text as given", () => {
    expect(["pl", "en", "de"].map((l) => lookup(dictionaries[l as "pl"] as Tree, "home.title"))).toEqual(
      Array(3).fill("Quorvane Desktop"),
    );
    expect(lookup(dictionaries.en as Tree, "bulk.maxSelectionReached")).toBe("Maximum {{max}} selection limit reached");
    expect(lookup(dictionaries.en as Tree, "common.selected")).toBe("selected");
  });
});
