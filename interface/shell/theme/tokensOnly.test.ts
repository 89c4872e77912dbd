// Every colour of the shell's style sheets is a design token, so both themes reach every
// element: a colour written in a rule stays the same when the theme changes.
import { readdirSync, readFileSync, statSync } from "node:fs";
import { join, relative } from "node:path";
import { describe, expect, it } from "vitest";

const shell = join(__dirname, "..");
const TOKENS = join(__dirname, "tokens.css");

function styleSheets(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return styleSheets(path);
    return name.endsWith(".css") && path !== TOKENS ? [path] : [];
  });
}

const COLOUR = /#[0-9a-f]{3,8}\b|\b(?:rgba?|hsla?|hwb|lab|lch|oklab|oklch)\(|(?<![\w-])(?:white|black|gr[ae]y|red|orange|yellow|green|blue|purple|pink)(?![\w-])/gi;

/** The colours a style sheet writes, without its comments. */
function colourLiterals(css: string): string[] {
  return [...css.replace(/\/\*[\s\S]*?\*\//g, "").matchAll(COLOUR)].map((m) => m[0]);
}

describe("shell style sheets", () => {
  it.each([
    ["color: #fff;", ["#fff"]],
    ["background: rgb(0 0 0 / 35%);", ["rgb("]],
    ["border: 1px solid white;", ["white"]],
    ["white-space: nowrap; color: var(--text);", []],
    ["/* #fff on amber */ color: var(--on-accent);", []],
  ])("the check finds the colours of %s", (css, found) => {
    expect(colourLiterals(css)).toEqual(found);
  });

  it("write no colour of their own outside the design tokens", () => {
    const found = styleSheets(shell).flatMap((file) =>
      colourLiterals(readFileSync(file, "utf8")).map((c) => `${relative(shell, file)}: ${c}`),
    );
    expect(found).toEqual([]);
  });
});
