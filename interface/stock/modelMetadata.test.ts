// @vitest-environment jsdom
import { describe, expect, it } from "vitest";
import { detectSource, parseModelPage } from "./modelMetadata";
import { browsedModelForm, importedModelForm } from "./modelImport";

const page = (head: string, body = "") => `<!doctype html><html><head>${head}</head><body>${body}</body></html>`;
const jsonLd = (value: unknown) => `<script type="application/ld+json">${JSON.stringify(value)}</script>`;

describe("sources by host", () => {
  it.each([
    ["https://makerworld.com/en/models/123", "makerworld"],
    ["https://www.printables.com/model/42-vase", "printables"],
    ["https://www.thingiverse.com/thing:1", "thingiverse"],
    ["https://www.myminifactory.com/object/3d-print-x", "thingiverse"],
    ["https://thangs.com/designer/x", "thangs"],
    ["https://cults3d.com/en/3d-model/x", "cults3d"],
    ["https://evil-makerworld.com.example.org/x", "unknown"],
    ["not an address", "unknown"],
  ])("%s is %s", (url, source) => expect(detectSource(url)).toBe(source));
});

describe("model pages", () => {
  it("MakerWorld: title suffix after an en dash dropped, JSON-LD and Next.js data read", () => {
    const next = { props: { pageProps: { design: { title: "ignored", summary: "ignored too", downloadCount: 1520, likeCount: 88,
      tags: ["vase", { name: "spiral" }], category: { name: "Home" }, cover: "https://img/cover.png", creator: { name: "ignored" } } } } };
    const html = page(`<title>Spiral Vase – Free 3D Model – MakerWorld</title>${jsonLd({ "@type": "Product", name: "Spiral Vase v2", author: { name: "Ana" }, description: "A vase.", image: ["https://img/1.png"], datePublished: "2026-01-02" })}`,
      `<script id="__NEXT_DATA__" type="application/json">${JSON.stringify(next)}</script>`);
    expect(parseModelPage(html, "makerworld", "u")).toEqual({
      source: "makerworld", url: "u", name: "Spiral Vase v2", author: "Ana", description: "A vase.", imageUrl: "https://img/1.png",
      publishedAt: "2026-01-02", downloads: 1520, likes: 88, tags: ["vase", "spiral"], category: "Home",
    });
    expect(parseModelPage(page("<title>Gear Box – MakerWorld</title>"), "makerworld", "u").name).toBe("Gear Box");
  });

  it("Printables: title without its suffix and handle, JSON-LD list, Apollo state with references", () => {
    const state = {
      "PrintType:42": { name: "ignored", summary: "Prints in one piece", downloadCount: 300, likesCount: 25, category: { __ref: "CategoryType:7" }, tags: [{ __ref: "TagType:1" }, { name: "desk" }] },
      "CategoryType:7": { name: "Organisers" },
      "TagType:1": { name: "pen" },
      "UserType:9": { publicUsername: "maker_9" },
    };
    const html = page(`<title>Pen Holder by @maker_9 | Printables.com</title>${jsonLd([{ "@type": "CreativeWork", image: "https://img/p.png" }])}`,
      `<script>window.__APOLLO_STATE__ = ${JSON.stringify(state)};</script>`);
    expect(parseModelPage(html, "printables", "u")).toEqual({
      source: "printables", url: "u", name: "Pen Holder", description: "Prints in one piece", imageUrl: "https://img/p.png",
      downloads: 300, likes: 25, category: "Organisers", tags: ["pen", "desk"], author: "maker_9",
    });
  });

  it.each([
    ["thingiverse", "<title>Cable Clip by joe - Thingiverse</title>", "Cable Clip by joe"],
    ["thangs", "<title>Planter | Thangs</title>", "Planter"],
    ["cults3d", "<title>Dragon Egg - Cults</title>", "Dragon Egg"],
    ["unknown", "<title>  Some Page  </title>", "Some Page"],
  ] as const)("%s titles", (source, head, name) => expect(parseModelPage(page(head), source, "u").name).toBe(name));

  it("JSON-LD without a name leaves the og:title; meta tags fill what is missing; scripts and markup stay text", () => {
    const html = page(`${jsonLd({ "@type": "Product", description: "<b>bold</b> claim" })}<meta property="og:title" content="OG Name">
      <meta property="og:image" content="https://img/og.png"><meta name="author" content="Meta Author">`);
    expect(parseModelPage(html, "printables", "u")).toEqual({
      source: "printables", url: "u", name: "OG Name", description: "<b>bold</b> claim", imageUrl: "https://img/og.png", author: "Meta Author",
    });
  });

  it("cuts descriptions at 500 characters on the page and 1000 in the stored model", () => {
    const long = "x".repeat(800);
    const meta = parseModelPage(page(`<title>Long - Thingiverse</title><meta name="description" content="${long}">`), "thingiverse", "https://www.thingiverse.com/thing:9");
    expect(meta.description).toHaveLength(500);
    const form = browsedModelForm({ ...meta, name: "Long", author: "A".repeat(600), tags: ["one", "two"] });
    expect(form.description).toHaveLength(1000);
    expect(form.description.startsWith(`${"x".repeat(500)}\nAuthor: A`)).toBe(true);
    expect(form.notes).toBe("Source: thingiverse | https://www.thingiverse.com/thing:9\nTags: one, two");
    expect(form.category).toBe("one");
    expect(importedModelForm({ source: "cults3d", url: "https://cults3d.com/x", name: "N", category: "Art" })).toMatchObject({
      name: "N", category: "Art", description: "Source: https://cults3d.com/x", notes: "Imported from cults3d: https://cults3d.com/x",
    });
  });
});

describe("photo prompts and picture kinds", async () => {
  const { imageKind, photoPrompt } = await import("./productPhoto");
  it("Bria takes the scene alone; the others describe the model in it", () => {
    expect(photoPrompt("bria", " on a desk ", "Vase")).toBe("on a desk");
    expect(photoPrompt("openai", "a shelf", "Vase")).toBe('Professional product photography of a 3D printed "Vase" placed on a shelf. High quality, sharp focus, commercial grade.');
    expect(photoPrompt("grok", "  ", "Vase")).toBe("");
  });
  it.each([
    [[0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a], "png"],
    [[0xff, 0xd8, 0xff, 0xe0], "jpeg"],
    [[0x52, 0x49, 0x46, 0x46, 1, 2, 3, 4, 0x57, 0x45, 0x42, 0x50], "webp"],
    [[0x52, 0x49, 0x46, 0x46, 1, 2, 3, 4, 0x57, 0x41, 0x56, 0x45], null],
    [[0x3c, 0x68, 0x74, 0x6d, 0x6c], null],
  ])("%o is %s", (bytes, kind) => expect(imageKind(Uint8Array.from(bytes))).toBe(kind));
});
