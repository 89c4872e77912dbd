// What a 3D-model site's page says about its model. The page is parsed by an
// inert DOMParser (no script runs, nothing is loaded) and read, never shown.
import { fetch } from "../shell/host/http";
import { readJsonLd, readNextData, readApolloState, type PageFacts } from "./modelPageData";

export type ModelSource = "makerworld" | "printables" | "thingiverse" | "thangs" | "cults3d" | "unknown";

export interface ModelMetadata extends PageFacts {
  source: ModelSource;
  url: string;
}

export const modelRepositories = [
  { key: "makerworld", name: "MakerWorld", start: "https://makerworld.com/en", description: "Bambu Lab ecosystem, high-quality models with print profiles" },
  { key: "printables", name: "Printables", start: "https://www.printables.com/model", description: "Prusa community, tested models with print settings" },
  { key: "thingiverse", name: "Thingiverse", start: "https://www.thingiverse.com/explore/popular", description: "Largest 3D model repository, millions of designs" },
  { key: "thangs", name: "Thangs", start: "https://thangs.com/", description: "AI-powered 3D model search across multiple platforms" },
  { key: "cults3d", name: "Cults3D", start: "https://cults3d.com/en", description: "Premium and free models, designer marketplace" },
  { key: "myminifactory", name: "MyMiniFactory", start: "https://www.myminifactory.com/search", description: "Curated 3D printable objects, guaranteed printability" },
] as const;

const HOSTS: [RegExp, ModelSource][] = [
  [/(^|\.)makerworld\.com$/, "makerworld"],
  [/(^|\.)printables\.com$/, "printables"],
  [/(^|\.)thingiverse\.com$/, "thingiverse"],
  // Kept with Thingiverse's reading, as the catalogue has always counted it.
  [/(^|\.)myminifactory\.com$/, "thingiverse"],
  [/(^|\.)thangs\.com$/, "thangs"],
  [/(^|\.)cults3d\.com$/, "cults3d"],
];

/** The site an address belongs to, by its host. */
export function detectSource(url: string): ModelSource {
  let host: string;
  try {
    host = new URL(url).hostname.toLowerCase();
  } catch {
    return "unknown";
  }
  return HOSTS.find(([pattern]) => pattern.test(host))?.[1] ?? "unknown";
}

export const DESCRIPTION_LIMIT = 500;
/** Pages are read up to this size; the rest of a longer page is not needed. */
export const PAGE_LIMIT_BYTES = 4 * 1024 * 1024;

const SUFFIXES: Record<ModelSource, RegExp[]> = {
  makerworld: [/\s*[-–|].*MakerWorld.*$/i, /\s*[-–|].*Bambu.*$/i],
  printables: [/\s*[-|].*Printables.*$/i, /\s+by\s+@?[\w.-]+\s*$/i],
  thingiverse: [/\s*[-–|].*Thingiverse.*$/i],
  thangs: [/\s*[-–|].*Thangs.*$/i],
  cults3d: [/\s*[-–|].*Cults.*$/i],
  unknown: [],
};

function cleanTitle(title: string, source: ModelSource): string {
  let name = title.trim();
  for (const suffix of SUFFIXES[source]) name = name.replace(suffix, "").trim();
  return name;
}

const meta = (doc: Document, attribute: "property" | "name", key: string) =>
  doc.querySelector(`meta[${attribute}="${key}"]`)?.getAttribute("content")?.trim() || undefined;

/** The model facts of a page's HTML, for the site it came from. */
export function parseModelPage(html: string, source: ModelSource, url: string): ModelMetadata {
  const doc = new DOMParser().parseFromString(html, "text/html");
  const facts: PageFacts = {};
  const title = doc.querySelector("title")?.textContent ?? "";
  if (title.trim()) facts.name = cleanTitle(title, source) || undefined;
  if (source === "makerworld") {
    readJsonLd(doc, facts, { overwriteName: true });
    readNextData(doc, facts);
  } else if (source === "printables") {
    readJsonLd(doc, facts, { overwriteName: false });
    readApolloState(doc, facts);
  }
  facts.name ??= meta(doc, "property", "og:title");
  facts.description ??= meta(doc, "property", "og:description") ?? meta(doc, "name", "description");
  facts.imageUrl ??= meta(doc, "property", "og:image");
  facts.author ??= meta(doc, "name", "author");
  if (facts.description) facts.description = facts.description.slice(0, DESCRIPTION_LIMIT);
  const out: ModelMetadata = { source, url };
  for (const [key, value] of Object.entries(facts)) if (value !== undefined && value !== "") (out as unknown as Record<string, unknown>)[key] = value;
  return out;
}

export const FETCH_HEADERS = {
  "User-Agent": "Quorvane/2.0 (Desktop ERP for 3D printing)",
  Accept: "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8",
};

/** The page's model facts; never fails (a failed fetch yields the source and address only). */
export async function fetchModelMetadata(url: string): Promise<ModelMetadata> {
  const source = detectSource(url);
  try {
    const response = await fetch(url, { method: "GET", headers: FETCH_HEADERS, responseType: "text", maxBodyBytes: PAGE_LIMIT_BYTES, timeoutMs: 30_000 });
    if (!response.ok) {
      console.warn(`Failed to fetch ${url}: ${response.status}`);
      return { source, url };
    }
    return parseModelPage(await response.text(), source, url);
  } catch (error) {
    console.warn("Model fetch error:", error);
    return { source, url };
  }
}
