// The entry asks for the database before it loads the shell (a dynamic import), so that a new
// home's schema is made while the shell is evaluated. The shell's files are still fetched with
// the page: the start page names them for preloading, which fetches without evaluating.
export function preloadShellPlugin() {
  return {
    name: "preload-shell",
    transformIndexHtml: {
      order: "post",
      handler(_html, ctx) {
        const entry = ctx.chunk;
        if (!ctx.bundle || !entry || entry.type !== "chunk") return undefined;
        return entry.dynamicImports.flatMap((name) => {
          const chunk = ctx.bundle[name];
          const styles = [...(chunk?.viteMetadata?.importedCss ?? [])];
          return [
            { tag: "link", attrs: { rel: "modulepreload", crossorigin: true, href: `./${name}` }, injectTo: "head" },
            ...styles.map((css) => ({ tag: "link", attrs: { rel: "preload", as: "style", crossorigin: true, href: `./${css}` }, injectTo: "head" })),
          ];
        });
      },
    },
  };
}
