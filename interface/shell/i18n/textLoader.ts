// Fetches subsystem dictionaries into a translation instance on demand. Each subsystem's three
// languages arrive together, so a language switch never waits for a file; a file that repeats
// a text already loaded is refused whole.
import type { i18n as I18n } from "i18next";
import { cloneDictionary, mergeDictionaries, type DictionaryTree } from "./mergeDictionaries";

/** The dictionary files by path ("<anything>/<subsystem>/i18n/<language>.json"), each fetched on call. */
export type DictionaryFiles = Record<string, () => Promise<DictionaryTree>>;

export interface TextLoader {
  /** Fetches the dictionaries of `subsystems` in every language; resolves once all are in. */
  load(subsystems: readonly string[]): Promise<void>;
  /** Every text loaded so far in `language`, the base included (for the framework's start). */
  texts(language: string): DictionaryTree;
}

/** The subsystem folders that `files` hold dictionaries for, but `except`. */
export function subsystemsOf(files: DictionaryFiles, except: string): string[] {
  const names = Object.keys(files).flatMap((path) => /([^/]+)\/i18n\/[^/]+\.json$/.exec(path)?.[1] ?? []);
  return [...new Set(names)].filter((name) => name !== except);
}

export function createTextLoader(i18n: I18n, base: Record<string, DictionaryTree>, files: DictionaryFiles): TextLoader {
  const languages = Object.keys(base);
  const loaded: Record<string, DictionaryTree> = Object.fromEntries(languages.map((l) => [l, cloneDictionary(base[l])]));
  const loading = new Map<string, Promise<void>>();

  const fileOf = (subsystem: string, language: string) =>
    Object.keys(files).find((path) => path.endsWith(`/${subsystem}/i18n/${language}.json`));

  // A subsystem's texts go in silently: the framework's "added" redraws every component that
  // translates, so it is told once per load, when all the subsystems asked for are in.
  function addSilently(language: string, tree: DictionaryTree) {
    if (i18n.isInitialized) i18n.addResourceBundle(language, "translation", cloneDictionary(tree), true, false, { silent: true, skipCopy: true });
  }

  /** The subsystem's texts once in, and whether this call is the one that fetches them. */
  function loadSubsystem(subsystem: string): { done: Promise<void>; fresh: boolean } {
    let done = loading.get(subsystem);
    if (done) return { done, fresh: false };
    done = Promise.all(
      languages.map(async (language) => {
        const path = fileOf(subsystem, language);
        if (!path) throw new Error(`No dictionary ${subsystem}/i18n/${language}.json`);
        return [language, await files[path]()] as const;
      }),
    ).then((trees) => {
      // All languages are checked before any is added.
      const merged = trees.map(([language, tree]) => mergeDictionaries(loaded[language], [[`${subsystem}/i18n/${language}.json`, tree]]));
      trees.forEach(([language, tree], i) => {
        loaded[language] = merged[i];
        addSilently(language, tree);
      });
    });
    loading.set(subsystem, done);
    // A file that could not be fetched may be asked for again.
    done.catch(() => loading.delete(subsystem));
    return { done, fresh: true };
  }

  async function load(subsystems: readonly string[]): Promise<void> {
    const asked = subsystems.map(loadSubsystem);
    const settled = await Promise.allSettled(asked.map((a) => a.done));
    // What this call added is shown by whatever already asks for it, in one redraw: an empty
    // bundle added aloud tells the framework once.
    const added = asked.some((a, i) => a.fresh && settled[i].status === "fulfilled");
    if (added && i18n.isInitialized) i18n.addResourceBundle(i18n.language, "translation", {}, true, false);
    const failed = settled.find((s): s is PromiseRejectedResult => s.status === "rejected");
    if (failed) throw failed.reason;
  }

  return {
    load,
    texts: (language) => cloneDictionary(loaded[language]),
  };
}
