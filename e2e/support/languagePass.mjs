// The language pass: a screen shown in one language carries no dictionary key
// and no text that only another language's dictionary holds. The dictionaries
// are read from the interface's files as the interface merges them (the
// shell's own, then every subsystem's i18n folder).
import { existsSync, readdirSync, readFileSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const root = resolve(dirname(fileURLToPath(import.meta.url)), "../..");

export const LANGUAGES = ["pl", "en", "de"];

function flatten(tree, prefix, out) {
  for (const [key, value] of Object.entries(tree)) {
    const path = prefix ? `${prefix}.${key}` : key;
    if (typeof value === "string") out.set(path, value);
    else flatten(value, path, out);
  }
  return out;
}

function dictionaryFiles(language) {
  const iface = join(root, "interface");
  const files = [join(iface, "shell/i18n", `${language}.json`)];
  for (const entry of readdirSync(iface, { withFileTypes: true })) {
    const file = join(iface, entry.name, "i18n", `${language}.json`);
    if (entry.isDirectory() && entry.name !== "shell" && existsSync(file)) files.push(file);
  }
  return files;
}

let cache;
/** Every language's texts by key: Map<language, Map<key, text>>. */
export function loadDictionaries() {
  cache ??= new Map(
    LANGUAGES.map((language) => {
      const texts = new Map();
      for (const file of dictionaryFiles(language)) flatten(JSON.parse(readFileSync(file, "utf8")), "", texts);
      return [language, texts];
    }),
  );
  return cache;
}

const escape = (s) => s.replace(/[.*+?^${}()|[\]\\]/g, "\\$&");
/** A text with "{{name}}" placeholders as a pattern that matches it filled in. */
const templatePattern = (text) => new RegExp(`^${text.split(/\{\{\s*\w+\s*\}\}/).map(escape).join(".+?")}$`, "s");
const hasLetters = (s) => /\p{L}{2}/u.test(s);

/**
 * What the pass looks for in `language`: the keys, and the texts (plain and with placeholders)
 * that some other language holds and this one does not.
 */
export function foreignTexts(language) {
  const all = loadDictionaries();
  const own = new Set(all.get(language).values());
  const ownPatterns = [...own].filter((t) => t.includes("{{")).map(templatePattern);
  const plain = new Map();
  const templates = [];
  for (const [other, texts] of all) {
    if (other === language) continue;
    for (const [key, text] of texts) {
      const trimmed = text.trim();
      if (own.has(text) || own.has(trimmed) || !hasLetters(trimmed) || plain.has(trimmed)) continue;
      if (ownPatterns.some((p) => p.test(trimmed))) continue;
      if (trimmed.includes("{{")) {
        // A template made only of placeholders and punctuation would match anything.
        if (hasLetters(trimmed.replace(/\{\{\s*\w+\s*\}\}/g, ""))) templates.push({ pattern: templatePattern(trimmed), other, key });
      } else plain.set(trimmed, { other, key });
    }
  }
  const keys = new Set(all.get(language).keys());
  const namespaces = new Set([...keys].map((k) => k.split(".")[0]));
  return { plain, templates, keys, namespaces };
}

/** The texts a user reads on the page now: visible text nodes and the texts of attributes. */
export async function visibleTexts(page) {
  return page.evaluate(() => {
    const out = [];
    const where = (el) => {
      const id = el.getAttribute("data-testid");
      const cls = typeof el.className === "string" && el.className.trim() ? `.${el.className.trim().split(/\s+/).join(".")}` : "";
      return `${el.tagName.toLowerCase()}${id ? `[data-testid=${id}]` : ""}${cls}`;
    };
    // translate="no" marks the user's own data (names, messages, notes): not the dictionaries'.
    const skipped = (el) => el.closest('[translate="no"]') !== null;
    const shown = (el) => el.checkVisibility({ checkOpacity: true, checkVisibilityCSS: true });
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const el = node.parentElement;
      const text = node.textContent.trim();
      if (!text || !el || el.closest("script, style") || skipped(el) || !shown(el)) continue;
      out.push({ text, where: where(el) });
    }
    for (const el of document.body.querySelectorAll("[placeholder], [title], [aria-label], img[alt]")) {
      if (skipped(el) || !shown(el)) continue;
      for (const attr of ["placeholder", "title", "aria-label", "alt"]) {
        const text = el.getAttribute(attr)?.trim();
        if (text) out.push({ text, where: `${where(el)}@${attr}` });
      }
    }
    return out;
  });
}

/** Throws, naming each text and where it is, when the screen shows a key or another language's text. */
export async function languagePass(page, screen, language, { allow = [] } = {}) {
  const { plain, templates, keys, namespaces } = foreignTexts(language);
  const faults = [];
  for (const { text, where } of await visibleTexts(page)) {
    if (allow.includes(text)) continue;
    const keyLike = /^[a-z][A-Za-z0-9]*(\.[A-Za-z0-9_]+)+$/.test(text) && namespaces.has(text.split(".")[0]);
    if (keys.has(text) || keyLike) {
      faults.push(`${where}: the key "${text}"`);
      continue;
    }
    // A stored code ("not_configured", "quote_requested") is no text of any language.
    if (/^[a-z]+(_[a-z]+)+$/.test(text)) {
      faults.push(`${where}: the stored code "${text}"`);
      continue;
    }
    const found = plain.get(text) ?? templates.find((t) => t.pattern.test(text));
    if (found) faults.push(`${where}: "${text}" is ${found.other} text (${found.key})`);
  }
  if (faults.length) throw new Error(`language pass, ${screen} in ${language}:\n  ${faults.join("\n  ")}`);
}

/** The text of `key` in `language`, for suites that find controls by what they show. */
export function dictionaryText(key, language = "pl") {
  const text = loadDictionaries().get(language).get(key);
  if (text === undefined) throw new Error(`no text ${key} in ${language}`);
  return text;
}
