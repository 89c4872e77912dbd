// The entry asks for the database before it loads the shell (a dynamic import), so that a new
// home's schema is made while the shell is evaluated. The shell's files are still fetched with
// the page: the start page names them for preloading, which fetches without evaluating. It names
// every file the shell's chunk imports, and those they import: named only when the shell is
// imported, they would be asked for after the socket opened, in one more round of fetches.
export function preloadShellPlugin() {
  return {
    name: "preload-shell",
    transformIndexHtml: {
      order: "post",
      handler(_html, ctx) {
        const entry = ctx.chunk;
        if (!ctx.bundle || !entry || entry.type !== "chunk") return undefined;
        // The entry's own imports are named by the build already.
        const named = new Set([entry.fileName, ...staticClosure(ctx.bundle, entry.imports)]);
        const files = staticClosure(ctx.bundle, entry.dynamicImports).filter((name) => !named.has(name));
        return files.flatMap((name) => {
          const styles = [...(ctx.bundle[name]?.viteMetadata?.importedCss ?? [])];
          return [
            { tag: "link", attrs: { rel: "modulepreload", crossorigin: true, href: `./${name}` }, injectTo: "head" },
            ...styles.map((css) => ({ tag: "link", attrs: { rel: "preload", as: "style", crossorigin: true, href: `./${css}` }, injectTo: "head" })),
          ];
        });
      },
    },
  };
}

/** `names` and every chunk they import statically, directly or through others, each once, the named first. */
function staticClosure(bundle, names) {
  const seen = new Set();
  const order = [];
  const visit = (name) => {
    if (seen.has(name)) return;
    seen.add(name);
    order.push(name);
    const chunk = bundle[name];
    if (chunk?.type === "chunk") for (const imported of chunk.imports) visit(imported);
  };
  for (const name of names) visit(name);
  return order;
}
