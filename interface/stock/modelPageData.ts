// The data blocks model sites embed in their pages (JSON-LD, Next.js data,
// Apollo state), read as plain JSON: nothing in them is run.

export interface PageFacts {
  name?: string;
  author?: string;
  description?: string;
  imageUrl?: string;
  publishedAt?: string;
  downloads?: number;
  likes?: number;
  tags?: string[];
  category?: string;
}

type Json = Record<string, unknown>;
const obj = (v: unknown): Json | undefined => (v && typeof v === "object" && !Array.isArray(v) ? (v as Json) : undefined);
const str = (v: unknown): string | undefined => (typeof v === "string" && v.trim() ? v.trim() : undefined);
const count = (v: unknown): number | undefined => (typeof v === "number" && Number.isFinite(v) ? v : typeof v === "string" && /^\d+$/.test(v) ? Number(v) : undefined);
const firstOf = (...values: unknown[]) => values.find((v) => v !== undefined && v !== null && v !== "");

function parseJson(text: string | null | undefined): unknown {
  if (!text) return undefined;
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

const personName = (v: unknown) => str(v) ?? str(obj(Array.isArray(v) ? v[0] : v)?.name);
const firstImage = (v: unknown) => str(Array.isArray(v) ? v[0] : v) ?? str(obj(Array.isArray(v) ? v[0] : v)?.url);

function tagTexts(v: unknown): string[] | undefined {
  if (!Array.isArray(v)) return undefined;
  const tags = v.map((t) => str(t) ?? str(obj(t)?.name) ?? str(obj(t)?.tag)).filter((t): t is string => !!t);
  return tags.length ? tags : undefined;
}

/** JSON-LD blocks: the first element of a list; a block that is a product or work, or has a name, counts. */
export function readJsonLd(doc: Document, facts: PageFacts, options: { overwriteName: boolean }): void {
  for (const script of doc.querySelectorAll('script[type="application/ld+json"]')) {
    const parsed = parseJson(script.textContent);
    const block = obj(Array.isArray(parsed) ? parsed[0] : parsed);
    if (!block) continue;
    const type = block["@type"];
    if (!(type === "Product" || type === "CreativeWork" || str(block.name))) continue;
    const name = str(block.name);
    if (name && (options.overwriteName || !facts.name)) facts.name = name;
    facts.author = personName(block.author) ?? facts.author;
    facts.description = str(block.description) ?? facts.description;
    facts.imageUrl = firstImage(block.image) ?? facts.imageUrl;
    facts.publishedAt = str(block.datePublished) ?? facts.publishedAt;
  }
}

/** The Next.js page data of MakerWorld: its design object fills what is missing, and always the counts and tags. */
export function readNextData(doc: Document, facts: PageFacts): void {
  const data = obj(parseJson(doc.getElementById("__NEXT_DATA__")?.textContent));
  const pageProps = obj(obj(data?.props)?.pageProps);
  const design = obj(firstOf(pageProps?.design, pageProps?.designDetail, pageProps?.model, pageProps?.data));
  if (!design) return;
  facts.name ??= str(firstOf(design.title, design.designTitle, design.name));
  const creator = obj(firstOf(design.creator, design.designer, design.user));
  facts.author ??= str(firstOf(creator?.name, creator?.nickname, creator?.username));
  facts.description ??= str(firstOf(design.description, design.summary));
  facts.downloads = count(firstOf(design.downloadCount, design.downloads, design.download_count)) ?? facts.downloads;
  facts.likes = count(firstOf(design.likeCount, design.collectCount, design.likes)) ?? facts.likes;
  facts.tags = tagTexts(design.tags) ?? facts.tags;
  facts.category = str(design.category) ?? str(obj(design.category)?.name) ?? facts.category;
  facts.imageUrl ??= str(firstOf(design.cover, design.coverUrl, design.thumbnail));
}

// The state is either assigned to the window in a script or a member of an embedded JSON object.
function apolloState(doc: Document): Json | undefined {
  for (const script of doc.querySelectorAll("script")) {
    const text = script.textContent ?? "";
    const at = text.indexOf("__APOLLO_STATE__");
    if (at < 0) continue;
    const start = text.indexOf("{", at);
    if (start < 0) continue;
    const state = obj(parseJson(balancedObject(text, start)));
    if (state) return state;
  }
  return undefined;
}

/** The JSON object text that opens at `start`, ending at its matching brace (strings respected). */
function balancedObject(text: string, start: number): string | undefined {
  let depth = 0;
  let inString = false;
  for (let i = start; i < text.length; i++) {
    const c = text[i];
    if (inString) {
      if (c === "\\") i++;
      else if (c === '"') inString = false;
    } else if (c === '"') inString = true;
    else if (c === "{") depth++;
    else if (c === "}" && --depth === 0) return text.slice(start, i + 1);
  }
  return undefined;
}

const refOf = (state: Json, v: unknown) => {
  const ref = str(obj(v)?.__ref);
  return ref ? obj(state[ref]) : obj(v);
};

/** Printables' Apollo state: the first print fills the name and text, counts, category and tags; the first user the author. */
export function readApolloState(doc: Document, facts: PageFacts): void {
  const state = apolloState(doc);
  if (!state) return;
  const key = (prefixes: string[]) => Object.keys(state).find((k) => prefixes.some((p) => k.startsWith(p)));
  const printKey = key(["Print:", "PrintType:"]);
  const print = printKey ? obj(state[printKey]) : undefined;
  if (print) {
    facts.name ??= str(print.name);
    facts.description ??= str(firstOf(print.summary, print.description));
    facts.downloads = count(firstOf(print.downloadCount, print.downloads)) ?? facts.downloads;
    facts.likes = count(firstOf(print.likesCount, print.likes)) ?? facts.likes;
    facts.category = str(refOf(state, print.category)?.name) ?? facts.category;
    if (Array.isArray(print.tags)) facts.tags = tagTexts(print.tags.map((t) => refOf(state, t) ?? t)) ?? facts.tags;
  }
  const userKey = key(["UserType:", "User:"]);
  const user = userKey ? obj(state[userKey]) : undefined;
  if (user) facts.author ??= str(firstOf(user.publicUsername, user.handle, user.name));
}
