// Stored words of the sample farm that pages show through a dictionary key: each has its text.
import { describe, expect, it } from "vitest";
import { dictionaries } from "../../shell/i18n/allDictionaries";
import { WAREHOUSES } from "./demoFarm";
import { DOCUMENTS } from "./demoBusiness";

type Tree = { [key: string]: string | Tree };
const textOf = (tree: Tree, key: string): unknown => key.split(".").reduce<unknown>((node, part) => (node as Tree | undefined)?.[part], tree);

describe("the sample farm's stored words", () => {
  const shown: Array<[string, string[]]> = [
    ["warehouses.type_", WAREHOUSES.map((w) => w[2])],
    ["docsExt.status_", DOCUMENTS.map((d) => d[3])],
  ];
  it.each(Object.keys(dictionaries))("have their texts in %s", (language) => {
    const tree = dictionaries[language as keyof typeof dictionaries] as Tree;
    const missing = shown.flatMap(([prefix, words]) => words.map((w) => `${prefix}${w}`)).filter((key) => typeof textOf(tree, key) !== "string");
    expect(missing).toEqual([]);
  });
});
