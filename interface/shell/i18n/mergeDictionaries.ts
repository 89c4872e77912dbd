// Merges the subsystem dictionaries into the shell's one. A text that two files both define
// is a fault (one would silently hide the other), so it is reported instead of overwritten.
export type DictionaryTree = { [key: string]: string | DictionaryTree };

function mergeInto(target: DictionaryTree, source: DictionaryTree, file: string, prefix: string) {
  for (const [key, value] of Object.entries(source)) {
    const path = prefix ? `${prefix}.${key}` : key;
    const existing = target[key];
    if (typeof value === "string") {
      if (existing !== undefined) throw new Error(`Dictionary ${file} redefines "${path}"`);
      target[key] = value;
    } else if (existing === undefined) {
      target[key] = mergeInto({}, value, file, path);
    } else if (typeof existing === "string") {
      throw new Error(`Dictionary ${file} redefines "${path}"`);
    } else {
      mergeInto(existing, value, file, path);
    }
  }
  return target;
}

/** A deep copy, so that a merge never changes a tree that someone else holds. */
export function cloneDictionary<T extends DictionaryTree>(tree: T): T {
  return Object.fromEntries(Object.entries(tree).map(([k, v]) => [k, typeof v === "string" ? v : cloneDictionary(v)])) as T;
}

/** The base dictionary with every file's texts added; throws when a file repeats a text. */
export function mergeDictionaries<T extends DictionaryTree>(base: T, files: Array<[string, DictionaryTree]>): T {
  const merged = cloneDictionary(base);
  for (const [file, tree] of [...files].sort(([a], [b]) => a.localeCompare(b))) mergeInto(merged, tree, file, "");
  return merged as T;
}
